#pragma once

#include "updater/ui/text_layout.h"

#include <imgui.h>

#include <optional>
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
// Wrapped within width, each line centred; past maxLines the text is cut, ending in "...".
void centredWrappedText(std::string_view text, float width, std::size_t maxLines = 12);
bool centredButton(const char* label);

// fraction in 0..1, clamped; NaN draws an empty ring. Indeterminate rings spin.
void progressRing(float fraction, float radius);
void indeterminateRing(float radius);
void errorIcon(float radius);

// ImGui reserves vertices for a whole text at once, and with 16-bit indices a text of some 16,000
// letters in one call aborts the program: long texts are drawn as lines of at most this many bytes.
inline constexpr std::size_t maxLineBytes = 1024;

// The text's lines in the current font: broken at line ends (LF, CR LF or a CR alone), then within
// width (between words, else anywhere), each at most maxLineBytes long, without their line ends.
// The views point into the text.
std::vector<std::string_view> breakLines(std::string_view text, float width);

// One of those lines, from where a line starts (0 for the first), and where the next one starts;
// its cost grows with the line's length, never with the paragraph's.
struct BrokenLine {
    std::string_view line;
    // None after the last line.
    std::optional<std::size_t> next;
};
BrokenLine lineAt(std::string_view text, std::size_t start, float width);
// The text, or its start ending in "..." when it is wider than width or too long for one line.
std::string elided(std::string_view text, float width);
// The lines one under the other, only those in view drawn; each centred if asked.
void textLines(const TextLayout& layout, bool centred = false);
// The lines centred in a box of width, as high as they are up to maxHeight, scrolling past it.
void centredTextBox(const char* id, const TextLayout& layout, float width, float maxHeight);

} // namespace updater::widgets
