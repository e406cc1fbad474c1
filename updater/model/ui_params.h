#pragma once

namespace updater {

struct Size {
    float width = 0;
    float height = 0;
};

// Shared with every view: the window's design size, from which views size their boxes.
struct UiParams {
    Size currentSize{600, 400};
};

} // namespace updater
