#pragma once

#include "gfx/api/Payloads.h"
#include "gfx/api/Type.h"

#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <vector>

namespace gfx::api {

// A list of payloads that keeps its slots, and the memory they hold, from frame to frame.
template <typename Payload> class PayloadList {
  public:
    Payload& append() {
        if (count == slots.size()) {
            slots.emplace_back();
        }
        return slots[count++];
    }
    void clear() { count = 0; }
    bool empty() const { return count == 0; }
    std::span<const Payload> items() const { return {slots.data(), count}; }

  private:
    std::vector<Payload> slots;
    std::size_t count = 0;
};

// The UI commands of one frame by layer and, within a layer, by kind. Flushing draws the layers
// in ascending order and, in each, the kinds in ascending order, then empties the queue.
class UiCommandQueue {
  public:
    // The payload slot of a new command; the caller fills it in.
    template <typename Payload> Payload& append(std::uint64_t layer) {
        Layer& entry = layers[layer];
        entry.usedSinceClear = true;
        return std::get<PayloadList<Payload>>(entry.lists).append();
    }

    void clear();

    // drawList is called with a span of each non-empty list, in drawing order.
    template <typename DrawList> void flush(DrawList&& drawList) {
        for (auto& [layer, entry] : layers) {
            std::apply([&](auto&... lists) { (drawAndEmpty(lists, drawList), ...); }, entry.lists);
        }
    }

    bool empty() const;

  private:
    // In the order of Type, which is the drawing order within a layer.
    using Lists =
        std::tuple<PayloadList<payload::UiColoredTris>, PayloadList<payload::UiLine>,
                   PayloadList<payload::UiTexturedRect>, PayloadList<payload::UiCircle>, PayloadList<payload::UiText>>;
    static_assert(std::tuple_size_v<Lists> == typeCount);

    struct Layer {
        Lists lists;
        bool usedSinceClear = false;
        bool isEmpty() const;
    };

    template <typename Payload, typename DrawList>
    static void drawAndEmpty(PayloadList<Payload>& list, DrawList& drawList) {
        if (!list.empty()) {
            drawList(list.items());
            list.clear();
        }
    }

    std::map<std::uint64_t, Layer> layers;
};

} // namespace gfx::api
