#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// A text broken into lines in the current font, broken again only when the text's revision or the
// width changes: change logs and messages may be megabytes long, and the views are drawn every frame.
// Only every 64th line's start is kept, so a text of many short lines costs little memory beside
// it; the lines in view are broken again from the nearest start kept, in the same font.
class TextLayout {
public:
    // The text must stay as it is while its revision does.
    void layOut(const std::string& text, std::uint64_t revision, float width);
    std::size_t lineCount() const { return count; }
    // The lines from first up to last (not included), pointing into the text; valid until the
    // next call. Drawn every frame, so their list keeps its room between calls.
    const std::vector<std::string_view>& lines(std::size_t first, std::size_t last) const;

private:
    static constexpr std::size_t linesPerStart = 64;

    const std::string* laidOutText = nullptr;
    std::optional<std::uint64_t> laidOutRevision;
    float laidOutWidth = 0.0f;
    std::size_t count = 0;
    std::vector<std::size_t> starts;
    mutable std::vector<std::string_view> found;
};

} // namespace updater
