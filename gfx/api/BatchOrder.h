#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace gfx::api {

// Visits the runs of commands that share a key, in key order, each run in list order. The order
// array is kept by the caller so that grouping allocates nothing once it has grown.
template <typename Payload, typename KeyOf, typename VisitRun>
void forEachBatch(std::span<const Payload> list, std::vector<std::uint32_t>& order, KeyOf keyOf, VisitRun visitRun) {
    order.resize(list.size());
    for (std::uint32_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    // The index as the last criterion keeps each run in list order.
    std::sort(order.begin(), order.end(), [&](std::uint32_t left, std::uint32_t right) {
        return std::pair(keyOf(list[left]), left) < std::pair(keyOf(list[right]), right);
    });
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && keyOf(list[order[end]]) == keyOf(list[order[begin]])) {
            ++end;
        }
        visitRun(std::span<const std::uint32_t>(order).subspan(begin, end - begin));
        begin = end;
    }
}

} // namespace gfx::api
