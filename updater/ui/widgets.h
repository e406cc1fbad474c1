#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace updater::widgets {

struct Fonts {
    ImFont* body = nullptr;
    ImFont* title = nullptr;
};

// Roboto, compiled in, so the window looks the same on every system; call before the atlas is built.
Fonts loadFonts(float scale);
void applyGreyTheme(float scale);

// A column centred vertically in the remaining space; its height is measured on one frame and
// used on the next, as immediate-mode layouts are.
void beginCentredColumn(const char* id);
void endCentredColumn();

// Server text is drawn with the unformatted calls only, never as a format string.
void centredText(std::string_view text, ImFont* font = nullptr, ImU32 colour = 0);
// Wrapped within width, each line centred.
void centredWrappedText(std::string_view text, float width);
bool centredButton(const char* label);

// fraction in 0..1, clamped; NaN draws an empty ring. Indeterminate rings spin.
void progressRing(float fraction, float radius);
void indeterminateRing(float radius);
void errorIcon(float radius);

std::vector<std::string> wrapLines(std::string_view text, float width);

} // namespace updater::widgets
