#pragma once

#include "kwui/Widget.h"

#include <functional>

namespace kwui {

// Press, click and release callbacks for the left button; a press captures the gesture so the
// release comes back here wherever the pointer is. Click and release run only for a release over
// the widget whose press began on it.
class IClickable : public virtual Widget {
public:
    std::function<void()> onPress;
    std::function<void()> onRelease;
    std::function<void()> onClick;

protected:
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override;
};

} // namespace kwui
