#include "updater/ui/text_layout.h"

#include "updater/ui/widgets.h"

namespace updater {

const std::vector<std::string_view>& TextLayout::lines(const std::string& text, std::uint64_t revision, float width) {
    if (revision != laidOutRevision || width != laidOutWidth) {
        laidOut = widgets::breakLines(text, width);
        laidOutRevision = revision;
        laidOutWidth = width;
    }
    return laidOut;
}

} // namespace updater
