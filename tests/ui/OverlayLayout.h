#pragma once

#include "fixtures/Picture.h"

#include <vector>

namespace korvid::test {

// A point of the simulator's frame in pixels, from its bottom left.
struct Pixel {
    int x = 0;
    int y = 0;
};

// A rectangle of frame pixels, from its bottom-left corner, y up.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // The point `offsetX` pixels into the rectangle, halfway up.
    constexpr Pixel at(int offsetX) const { return {x + offsetX, y + height / 2}; }
};

// Where the overlay's widgets lie in the frame when it has not been moved. It keeps its size in
// pixels at every UI scale, so one layout serves them all. The main bar keeps 32 pixels from the
// left and top edges; the open panels' rows, 42 pixels high like the bar, stack under it 8 apart.
struct OverlayLayout {
    static constexpr int kLeft = 32;
    static constexpr int kTop = 32;
    static constexpr int kRowHeight = 42;
    static constexpr int kSpacing = 8;
    static constexpr int kRowWidth = 600;
    static constexpr int kSliderRowWidth = 400;
    // Each bar's top edge is shifted right by a fifth of its height.
    static constexpr int kSlant = kRowHeight / 5 + 1;

    // The main bar's toggles with depth of field, left to right.
    enum Toggle { presets, depthOfField, fieldOfView, colors, effects };

    int frameHeight = 800;

    constexpr PixelRect mainBar() const { return {kLeft, frameHeight - kTop - kRowHeight, kRowWidth, kRowHeight}; }
    // The index-th row of the open panels, counted from the top.
    constexpr PixelRect panelRow(int index, int width = kRowWidth) const {
        return {kLeft, mainBar().y - (index + 1) * (kRowHeight + kSpacing), width, kRowHeight};
    }
    constexpr PixelRect sliderRow(int index) const { return panelRow(index, kSliderRowWidth); }

    // The toggles, 26 pixels square and 12 apart, start 150 pixels into the bar.
    constexpr Pixel toggle(int index) const { return mainBar().at(150 + 13 + index * (26 + 12)); }
    constexpr Pixel closeCircle() const { return {kLeft + 586, mainBar().y + 28}; }
    // Right of the toggles and left of the close circle: nothing but the bar's own fill.
    constexpr Pixel mainBarFreeArea() const { return mainBar().at(450); }

    // A labelled slider's name starts 56 pixels in; its track runs over the row's right half.
    constexpr Pixel sliderName(int index) const { return sliderRow(index).at(64); }
    constexpr Pixel sliderTrackMiddle(int index) const { return sliderRow(index).at(300); }
    constexpr Pixel leftOfSlider(int index) const { return sliderRow(index).at(150); }
    constexpr Pixel rightOfSlider(int index) const { return sliderRow(index).at(kSliderRowWidth + 100); }

    // The preset bar as the first open row: its title 0 to 208; "Save", or the cross and the tick
    // (16 pixels, 28 apart), centred in the bar from 216 to 334; the selector or the name entry in
    // the bar from 341.6 to 600, the selector's arrows 16 pixels in from its left end and 34 from
    // its right one.
    constexpr Pixel previousPreset() const { return panelRow(0).at(342 + 22); }
    constexpr Pixel presetName() const { return panelRow(0).at(342 + 129); }
    constexpr Pixel nextPreset() const { return panelRow(0).at(342 + 230); }
    constexpr Pixel save() const { return panelRow(0).at(216 + 118 / 2); }
    constexpr Pixel nameField() const { return presetName(); }
    constexpr Pixel confirmSave() const { return panelRow(0).at(216 + (118 - 16 - 28 - 16) / 2 + 16 + 28 + 16 / 2); }

    // The depth-of-field bar as the first open row: its target button centred in the bar from 482
    // to 600.
    constexpr Pixel focusTarget() const { return panelRow(0).at(482 + 118 / 2); }

    // What the overlay may paint over with its main bar and the first `rows` open rows: each
    // rectangle with its slant and a margin for smoothed edges.
    std::vector<PixelBox> overlayWithRows(int rows, int width = kRowWidth) const {
        std::vector<PixelBox> boxes{painted(mainBar())};
        for (int index = 0; index < rows; ++index) {
            boxes.push_back(painted(panelRow(index, width)));
        }
        return boxes;
    }

private:
    static PixelBox painted(const PixelRect& rect) {
        constexpr int margin = 2;
        return {rect.x - margin, rect.y - margin, rect.x + rect.width + kSlant + margin, rect.y + rect.height + margin};
    }
};

} // namespace korvid::test
