#pragma once

#include "fixtures/GlTest.h"
#include "fixtures/RecordingDrawApi.h"
#include "kwui/Container.h"
#include "kwui/Widget.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <memory>

namespace korvid::test {

inline glm::vec2 centreOf(const glm::vec4& rect) {
    return {rect.x + rect.z / 2, rect.y + rect.w / 2};
}
inline glm::vec2 centreOf(const kwui::Widget& widget) {
    return centreOf(widget.drawRect);
}

// The simulator's pointer as the overlay window passes it on: moves reach every widget, buttons
// are routed. Every press and release is preceded by a move to its place, as in the simulator.
struct Pointer {
    std::function<kwui::HandleResult(float, float)> move;
    std::function<kwui::HandleResult(float, float, kwui::MouseBtnState)> left;
    std::function<kwui::HandleResult(float, float, kwui::MouseBtnState)> right;

    kwui::HandleResult press(glm::vec2 at) {
        move(at.x, at.y);
        return left(at.x, at.y, kwui::MouseBtnState::Down);
    }
    kwui::HandleResult release(glm::vec2 at) {
        move(at.x, at.y);
        return left(at.x, at.y, kwui::MouseBtnState::Up);
    }
    void click(glm::vec2 at) {
        press(at);
        release(at);
    }
    void click(const kwui::Widget& widget) { click(centreOf(widget)); }
    // Presses at `from`, moves by each step in turn, releases where the last step ends.
    void leftDrag(glm::vec2 from, std::initializer_list<glm::vec2> steps) {
        press(from);
        for (const glm::vec2& step : steps) {
            from += step;
            move(from.x, from.y);
        }
        release(from);
    }
    void rightDrag(glm::vec2 from, std::initializer_list<glm::vec2> steps) {
        move(from.x, from.y);
        right(from.x, from.y, kwui::MouseBtnState::Down);
        for (const glm::vec2& step : steps) {
            from += step;
            move(from.x, from.y);
        }
        right(from.x, from.y, kwui::MouseBtnState::Up);
    }
};

// One widget under a root container that fills a 1280 x 800 frame, laid out and drawn against the
// recording table, with the pointer routed through the root as the overlay routes it. The
// overlay's fonts need a GL context.
class WidgetStage : public GlTest {
protected:
    void show(const std::shared_ptr<kwui::Widget>& widget, glm::vec2 at = {0, 0}) {
        widget->setPosition(at);
        root->addChild(widget);
        frame();
    }
    // Lays the tree out and draws it, so hit tests see the current places.
    void frame(float scale = 1.0f) {
        root->setScale(scale);
        root->layout(kwui::Constraints{1280, 800, 1280, 800}, 1.0f);
        recorder.commands.clear();
        root->draw({0, 0}, recorder.params);
    }

    RecordingDrawApi recorder;
    std::shared_ptr<kwui::Container> root = std::make_shared<kwui::Container>();
    Pointer pointer{
        [this](float x, float y) { return root->mousePositionChanged(x, y); },
        [this](float x, float y, kwui::MouseBtnState state) { return root->leftMouseButtonChanged(x, y, state); },
        [this](float x, float y, kwui::MouseBtnState state) { return root->rightMouseButtonChanged(x, y, state); }};
};

} // namespace korvid::test
