/*
 * Breaks a text into lines once, then finds any range of them again from sparse starting points,
 * so lines depends on the text and width of the last layOut.
 */
#include "updater/ui/text_layout.h"

#include "updater/ui/widgets.h"

namespace updater {

void TextLayout::layOut(const std::string& text, std::uint64_t revision, float width) {
    if (&text == laidOutText && revision == laidOutRevision && width == laidOutWidth) {
        return;
    }
    laidOutText = &text;
    laidOutRevision = revision;
    laidOutWidth = width;
    count = 0;
    starts.clear();
    // An empty text still counts as one line, since the first start is always taken.
    for (std::optional<std::size_t> start = 0; start; start = widgets::lineAt(text, *start, width).next) {
        if (count % linesPerStart == 0) {
            starts.push_back(*start);
        }
        ++count;
    }
    starts.shrink_to_fit();
}

const std::vector<std::string_view>& TextLayout::lines(std::size_t first, std::size_t last) const {
    found.clear();
    if (first >= count) {
        return found;
    }
    std::optional<std::size_t> start = starts[first / linesPerStart];
    for (std::size_t index = first - first % linesPerStart; index < std::min(last, count) && start; ++index) {
        const widgets::BrokenLine broken = widgets::lineAt(*laidOutText, *start, laidOutWidth);
        if (index >= first) {
            found.push_back(broken.line);
        }
        start = broken.next;
    }
    return found;
}

} // namespace updater
