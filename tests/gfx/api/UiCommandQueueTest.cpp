/*
 * Checks the order and lifetime of queued UI commands without drawing anything. The helper queue()
 * appends a payload to a layer with a number in its colour's red, and flush() records the lists
 * handed to its visitor as kinds with those numbers. A whole frame therefore compares as one
 * vector of DrawnList.
 */
#include "gfx/api/UiCommandQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using gfx::api::Type;
using gfx::api::UiCommandQueue;
namespace payload = gfx::api::payload;

// What a flush handed to the drawers: the kind and the payloads' tags, per list.
struct DrawnList {
    Type kind;
    std::vector<float> tags;
    bool operator==(const DrawnList&) const = default;
};

// A payload type without its own line here falls through to text, so a new kind has to be added or
// its lists would be recorded under the wrong name.
template <typename Payload> constexpr Type kindOf() {
    if constexpr (std::is_same_v<Payload, payload::UiColoredTris>) return Type::coloredTris;
    if constexpr (std::is_same_v<Payload, payload::UiLine>) return Type::line;
    if constexpr (std::is_same_v<Payload, payload::UiTexturedRect>) return Type::texturedRect;
    if constexpr (std::is_same_v<Payload, payload::UiCircle>) return Type::circle;
    return Type::text;
}

// Every payload carries a tag in its colour's red, so a test can tell them apart.
std::vector<DrawnList> flush(UiCommandQueue& queue) {
    std::vector<DrawnList> drawn;
    // The generic lambda is instantiated for each list type the queue passes, and the list's
    // value_type is what tells the kind.
    queue.flush([&](auto list) {
        using Payload = typename decltype(list)::value_type;
        DrawnList entry{kindOf<Payload>(), {}};
        for (const auto& item : list) {
            entry.tags.push_back(item.color.r);
        }
        drawn.push_back(entry);
    });
    return drawn;
}

template <typename Payload> void queue(UiCommandQueue& queue, std::uint64_t layer, float tag) {
    queue.append<Payload>(layer).color.r = tag;
}

TEST(UiCommandQueueTest, FlushDrawsLayersAscendingAndKindsInTypeOrderWithinEach) {
    UiCommandQueue commands;
    // Layers are unsigned, so the largest value must sort last; compared as signed it would be -1
    // and come first.
    const std::uint64_t topLayer = std::numeric_limits<std::uint64_t>::max();
    queue<payload::UiText>(commands, topLayer, 1);
    queue<payload::UiLine>(commands, 7, 2);
    queue<payload::UiLine>(commands, 2, 3);
    queue<payload::UiColoredTris>(commands, 2, 4);
    queue<payload::UiLine>(commands, 2, 5);
    queue<payload::UiText>(commands, 5, 6);
    queue<payload::UiCircle>(commands, 5, 7);
    queue<payload::UiTexturedRect>(commands, 5, 8);

    std::vector<DrawnList> expected{
        {Type::coloredTris, {4}}, {Type::line, {3, 5}}, {Type::texturedRect, {8}}, {Type::circle, {7}},
        {Type::text, {6}},        {Type::line, {2}},    {Type::text, {1}},
    };
    EXPECT_EQ(flush(commands), expected);
}

TEST(UiCommandQueueTest, FlushEmptiesTheQueueSoASecondFlushDrawsNothing) {
    UiCommandQueue commands;
    EXPECT_TRUE(flush(commands).empty());
    queue<payload::UiLine>(commands, 1, 1);
    EXPECT_EQ(flush(commands).size(), 1u);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(flush(commands).empty());
}

TEST(UiCommandQueueTest, ClearDropsWhatWasQueuedSoItIsNeverDrawnNextFrame) {
    UiCommandQueue commands;
    queue<payload::UiLine>(commands, 1, 1);
    queue<payload::UiCircle>(commands, 9, 2);
    commands.clear();
    EXPECT_TRUE(commands.empty());
    // Same layer and kind as a payload dropped by the clear, so a leftover would show up as {2,
    // 3}.
    queue<payload::UiCircle>(commands, 9, 3);
    EXPECT_EQ(flush(commands), (std::vector<DrawnList>{{Type::circle, {3}}}));
}

TEST(UiCommandQueueTest, SteadyFramesReuseThePayloadsMemory) {
    UiCommandQueue commands;
    // A short label could sit inside the string object itself, and its address would say nothing
    // about a reused heap buffer.
    const std::string label = "a label long enough to live on the heap";
    auto frame = [&] {
        commands.clear();
        auto& text = commands.append<payload::UiText>(3);
        text.text = label;
        const char* storage = text.text.data();
        flush(commands);
        return storage;
    };
    const char* first = frame();
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(frame(), first);
}

TEST(UiCommandQueueTest, ALayerLeftUnusedForAFrameGoesAtTheNextClear) {
    UiCommandQueue commands;
    queue<payload::UiLine>(commands, 4, 1);
    flush(commands);
    commands.clear();
    // Layer 4 got nothing since the first clear, so this second one finds it unused. The flush
    // below must hand out no list for it, not even an empty one.
    commands.clear();
    queue<payload::UiLine>(commands, 6, 2);
    EXPECT_EQ(flush(commands), (std::vector<DrawnList>{{Type::line, {2}}}));
}

} // namespace
