#include "gfx/api/UiCommandQueue.h"

#include <algorithm>

namespace gfx::api {

bool UiCommandQueue::Layer::isEmpty() const {
    return std::apply([](const auto&... lists) { return (lists.empty() && ...); }, lists);
}

// A layer used since the last clear keeps its slots for the next frame; one left unused goes.
void UiCommandQueue::clear() {
    std::erase_if(layers, [](const auto& entry) { return !entry.second.usedSinceClear; });
    for (auto& [layer, entry] : layers) {
        std::apply([](auto&... lists) { (lists.clear(), ...); }, entry.lists);
        entry.usedSinceClear = false;
    }
}

bool UiCommandQueue::empty() const {
    return std::all_of(layers.begin(), layers.end(), [](const auto& entry) { return entry.second.isEmpty(); });
}

} // namespace gfx::api
