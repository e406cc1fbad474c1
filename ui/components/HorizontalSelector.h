#pragma once

#include "ui/components/Bar.h"

#include "kwui/MouseResponsiveLabel.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvid::ui::component {

// A bar showing one option of a list between "<<" and ">>", which step through the list with
// wrap-around. The arrows' and the option's callbacks point to this object: its owner keeps it
// as long as the bar.
class HorizontalSelector {
public:
    // The options must not be empty: every selection shows one.
    HorizontalSelector(std::vector<std::string> options, const glm::vec2& size);
    HorizontalSelector(const HorizontalSelector&) = delete;
    HorizontalSelector& operator=(const HorizontalSelector&) = delete;

    // Reports option i (which must exist), also when it was shown already, and shows it unless refused;
    // whether it was taken.
    bool select(int i);
    // Each arrow lands on the first option in its direction that is taken, passing over refused ones and
    // never coming round to the shown one again; when none is taken, nothing changes.
    void stepBack();
    void stepForward();

    // Asked before an option is shown: whether it is taken. A refused one leaves the shown option and
    // the index as they were.
    std::function<bool(std::uint64_t index)> acceptsSelection;
    std::function<void()> onOptionPress;
    std::function<void()> onOptionRelease;
    // May be left out of range by an owner; the arrows then select the first option.
    int selectedIndex = 0;
    std::shared_ptr<Bar> bar;
    std::vector<std::string> options;
    std::shared_ptr<kwui::MouseResponsiveLabel> leftArrow;
    std::shared_ptr<kwui::MouseResponsiveLabel> rightArrow;
    std::shared_ptr<kwui::MouseResponsiveLabel> optionLabel;

private:
    int optionCount() const { return static_cast<int>(options.size()); }
    int firstStepBack() const;
    int firstStepForward() const;
    void step(int firstCandidate, int direction);
};

} // namespace korvid::ui::component
