#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// A text broken into lines in the current font, broken again only when the text's revision or the
// width changes: change logs and messages may be megabytes long, and the views are drawn every frame.
class TextLayout {
public:
    // The lines point into text, which must stay as it is while its revision does.
    const std::vector<std::string_view>& lines(const std::string& text, std::uint64_t revision, float width);

private:
    std::optional<std::uint64_t> laidOutRevision;
    float laidOutWidth = 0.0f;
    std::vector<std::string_view> laidOut;
};

} // namespace updater
