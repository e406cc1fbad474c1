#include "updater/ui/widgets.h"

#include "resources/fonts/UpdaterFontData.h"
#include "updater/program/text_excerpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace updater::widgets {
namespace {

constexpr float pi = 3.14159265f;

// Every Latin, Greek and Cyrillic block Roboto holds, with general punctuation and the currency
// signs, so server texts (change logs, paths in messages) draw as they are written. Every other
// letter draws as the replacement character, which no reader takes for a real one (a "?" they do).
// clang-format off
constexpr ImWchar glyphRanges[] = {
    0x0020, 0x024F, // Basic Latin, Latin-1, Latin Extended-A and -B
    0x0370, 0x03FF, // Greek and Coptic
    0x0400, 0x052F, // Cyrillic and its supplement
    0x2000, 0x206F, // General Punctuation
    0x20A0, 0x20CF, // Currency Symbols
    IM_UNICODE_CODEPOINT_INVALID, IM_UNICODE_CODEPOINT_INVALID,
    0,
};
// clang-format on

// A compiled-in face; ImGui only reads the bytes, which are not its to free.
ImFont* addCompiledInFont(const unsigned char* data, int size, float pixels) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    // Two sub-pixel positions, not three: some 1,100 glyphs a face, at a third less atlas.
    config.OversampleH = 2;
    ImFont* font = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data), size, pixels, &config,
                                                              glyphRanges);
    // Read when the atlas is built; older ImGui (1.79) would take '?' unless told.
    font->FallbackChar = IM_UNICODE_CODEPOINT_INVALID;
    return font;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first such byte from begin, else end. memchr: each line's search may look a whole line's
// length past the line.
const char* firstOf(char byte, const char* begin, const char* end) {
    const void* found = std::memchr(begin, byte, static_cast<std::size_t>(end - begin));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// A line ends at a line feed, a carriage return and line feed, or a carriage return alone (the
// old Mac form, which would otherwise run a whole file into one paragraph): the bytes of the line
// end at position, if any.
std::size_t lineEndLength(const char* position, const char* end) {
    if (*position == '\r') {
        return position + 1 < end && position[1] == '\n' ? 2 : 1;
    }
    return *position == '\n' ? 1 : 0;
}

void centreNext(float width) {
    const float available = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (available - width) * 0.5f));
}

void ring(float startAngle, float sweep, float radius, ImU32 colour) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float thickness = radius * 0.18f;
    const ImVec2 centre(corner.x + radius, corner.y + radius);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float pathRadius = radius - thickness * 0.5f;
    draw->AddCircle(centre, pathRadius, ImGui::GetColorU32(ImGuiCol_FrameBg), 48, thickness);
    if (sweep > 0.0f) {
        draw->PathArcTo(centre, pathRadius, startAngle, startAngle + sweep, 48);
        draw->PathStroke(colour, false, thickness);
    }
    ImGui::Dummy(ImVec2(radius * 2, radius * 2));
}

} // namespace

Fonts loadFonts(float scale) {
    // The atlas as high as its glyphs need, not the next power of two.
    ImGui::GetIO().Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    return Fonts{addCompiledInFont(roboto_regular_ttf, roboto_regular_ttf_size, 16.0f * scale),
                 addCompiledInFont(roboto_bold_ttf, roboto_bold_ttf_size, 22.0f * scale)};
}

void applyGreyTheme(float scale) {
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.FrameRounding = 4;
    style.PopupRounding = 6;
    style.WindowPadding = ImVec2(16, 12);
    style.FramePadding = ImVec2(14, 7);
    style.ItemSpacing = ImVec2(8, 10);
    style.ScaleAllSizes(scale);
    ImVec4* colours = style.Colors;
    colours[ImGuiCol_WindowBg] = ImVec4(0.20f, 0.20f, 0.21f, 1.0f);
    colours[ImGuiCol_ChildBg] = ImVec4(0.17f, 0.17f, 0.18f, 1.0f);
    colours[ImGuiCol_PopupBg] = ImVec4(0.26f, 0.26f, 0.27f, 1.0f);
    colours[ImGuiCol_Border] = ImVec4(0.50f, 0.50f, 0.52f, 1.0f);
    colours[ImGuiCol_FrameBg] = ImVec4(0.33f, 0.33f, 0.35f, 1.0f);
    colours[ImGuiCol_TitleBg] = ImVec4(0.30f, 0.30f, 0.32f, 1.0f);
    colours[ImGuiCol_TitleBgActive] = ImVec4(0.34f, 0.34f, 0.36f, 1.0f);
    colours[ImGuiCol_Button] = ImVec4(0.40f, 0.40f, 0.42f, 1.0f);
    colours[ImGuiCol_ButtonHovered] = ImVec4(0.50f, 0.50f, 0.53f, 1.0f);
    colours[ImGuiCol_ButtonActive] = ImVec4(0.58f, 0.58f, 0.61f, 1.0f);
    colours[ImGuiCol_ScrollbarBg] = ImVec4(0.15f, 0.15f, 0.16f, 1.0f);
    colours[ImGuiCol_ModalWindowDimBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.45f);
    colours[ImGuiCol_PlotHistogram] = ImVec4(0.75f, 0.75f, 0.78f, 1.0f);
}

void beginCentredColumn(const char* id) {
    ImGui::PushID(id);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float measured = storage->GetFloat(ImGui::GetID("height"), 0.0f);
    const float available = ImGui::GetContentRegionAvail().y;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (available - measured) * 0.5f));
    ImGui::BeginGroup();
}

void endCentredColumn() {
    ImGui::EndGroup();
    ImGui::GetStateStorage()->SetFloat(ImGui::GetID("height"), ImGui::GetItemRectSize().y);
    ImGui::PopID();
}

void centredText(std::string_view text, ImFont* font, ImU32 colour) {
    if (font != nullptr) {
        ImGui::PushFont(font);
    }
    if (colour != 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
    }
    centreNext(ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (colour != 0) {
        ImGui::PopStyleColor();
    }
    if (font != nullptr) {
        ImGui::PopFont();
    }
}

void centredWrappedText(std::string_view text, float width, std::size_t maxLines) {
    const auto lines = breakLines(text, width);
    for (std::size_t i = 0; i < std::min(lines.size(), maxLines); ++i) {
        centredText(i + 1 == maxLines && lines.size() > maxLines
                        ? elided(std::string(lines[i]) + " " + std::string(ellipsis), width)
                        : std::string(lines[i]));
    }
}

bool centredButton(const char* label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    centreNext(ImGui::CalcTextSize(label).x + style.FramePadding.x * 2);
    return ImGui::Button(label);
}

void progressRing(float fraction, float radius) {
    centreNext(radius * 2);
    const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    ring(-pi / 2, clamped * 2 * pi, radius, ImGui::GetColorU32(ImGuiCol_PlotHistogram));
}

void indeterminateRing(float radius) {
    centreNext(radius * 2);
    const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 4.0, 2.0 * pi));
    ring(start, pi * 0.6f, radius, ImGui::GetColorU32(ImGuiCol_PlotHistogram));
}

void errorIcon(float radius) {
    centreNext(radius * 2);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 centre(corner.x + radius, corner.y + radius);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(centre, radius, IM_COL32(211, 47, 47, 255), 40);
    const float bar = radius * 0.16f;
    draw->AddRectFilled(ImVec2(centre.x - bar, centre.y - radius * 0.55f),
                        ImVec2(centre.x + bar, centre.y + radius * 0.15f), IM_COL32_WHITE, bar);
    draw->AddCircleFilled(ImVec2(centre.x, centre.y + radius * 0.45f), bar * 1.2f, IM_COL32_WHITE, 16);
    ImGui::Dummy(ImVec2(radius * 2, radius * 2));
}

std::vector<std::string_view> breakLines(std::string_view text, float width) {
    std::vector<std::string_view> lines;
    for (std::optional<std::size_t> start = 0; start;) {
        const BrokenLine broken = lineAt(text, *start, width);
        lines.push_back(broken.line);
        start = broken.next;
    }
    return lines;
}

BrokenLine lineAt(std::string_view text, std::size_t start, float width) {
    const char* const end = text.data() + text.size();
    const char* const at = text.data() + start;
    // A line holds at most maxLineBytes, so only that far is searched for the paragraph's end:
    // from every line's start of a long paragraph, a search to its end would make its layout
    // quadratic in its length.
    const char* const reach = at + std::min<std::ptrdiff_t>(end - at, maxLineBytes);
    // A CR is looked for only before the first LF: a text of line breaks alone would otherwise be
    // searched a line's length for each of them.
    const char* const paragraphEnd = firstOf('\r', at, firstOf('\n', at, reach));
    // Past a paragraph's end the next line starts the next paragraph, if there is one.
    const auto nextFrom = [&](const char* position) -> std::optional<std::size_t> {
        if (position == end) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(position + lineEndLength(position, end) - text.data());
    };
    if (at == paragraphEnd) {
        return {std::string_view(at, 0), nextFrom(at)};
    }
    ImFont* font = ImGui::GetFont();
    const float scale = ImGui::GetFontSize() / font->FontSize;
    // Zero-width letters make no line wide: the byte cap bounds each piece all the same.
    const char* limit = paragraphEnd;
    while (limit > at + 1 && limit < end && isContinuationByte(*limit)) {
        --limit;
    }
    const char* lineEnd = font->CalcWordWrapPositionA(scale, at, limit, width);
    // Narrower than one letter: one letter a line.
    if (lineEnd <= at) {
        lineEnd = at + 1;
        while (lineEnd < limit && isContinuationByte(*lineEnd)) {
            ++lineEnd;
        }
    }
    // The blanks where a line wraps start no line; they cannot pass a line's end.
    const char* next = std::find_if(lineEnd, end, [](char letter) { return letter != ' '; });
    return {std::string_view(at, static_cast<std::size_t>(lineEnd - at)), nextFrom(next)};
}

std::string elided(std::string_view text, float width) {
    if (text.size() <= maxLineBytes && ImGui::CalcTextSize(text.data(), text.data() + text.size()).x <= width) {
        return std::string(text);
    }
    // Only the first line counts: the rest of a long text is never broken.
    const BrokenLine first = lineAt(
        text, 0, std::max(width - ImGui::CalcTextSize(ellipsis.data(), ellipsis.data() + ellipsis.size()).x, 1.0f));
    return excerpt(text, first.line.size());
}

void textLines(const TextLayout& layout, bool centred) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    // Only the lines in view are drawn, so a text of any length costs one screen of vertices.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(layout.lineCount()), ImGui::GetTextLineHeight());
    while (clipper.Step()) {
        const auto& lines =
            layout.lines(static_cast<std::size_t>(clipper.DisplayStart), static_cast<std::size_t>(clipper.DisplayEnd));
        for (const std::string_view line : lines) {
            if (centred) {
                centreNext(ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
            }
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
        }
    }
    clipper.End();
    ImGui::PopStyleVar();
}

void centredTextBox(const char* id, const TextLayout& layout, float width, float maxHeight) {
    const float height = std::min(static_cast<float>(layout.lineCount()) * ImGui::GetTextLineHeight(),
                                  std::max(maxHeight, ImGui::GetTextLineHeight()));
    centreNext(width);
    // On the window's own background, as the rest of the column.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(id, ImVec2(width, height));
    textLines(layout, true);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

} // namespace updater::widgets
