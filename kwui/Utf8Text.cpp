/*
 * Counts, trims and cleans UTF-8 text by whole code points. Counting and trimming only look for
 * continuation bytes (10xxxxxx) and decode nothing, so malformed text cannot upset them; cleaning
 * repairs the text first and then decodes it unchecked.
 */
#include "kwui/Utf8Text.h"

#include <utf8cpp/utf8.h>

#include <algorithm>

namespace kwui {

namespace {

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The C0 and C1 control characters and DEL.
bool isControlCharacter(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

std::size_t CountCodePoints(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return !isContinuationByte(byte); }));
}

void RemoveLastCodePoint(std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        if (!isContinuationByte(text[end])) {
            break;
        }
    }
    // For "aé" (61 C3 A9) the loop steps over A9 and stops at C3, so end is 1 and "a" remains.
    text.erase(end);
}

std::string SanitizePastedText(const std::string& pasted) {
    const std::string valid = utf8::replace_invalid(pasted);
    std::string result;
    std::size_t codePoints = 0;
    for (auto it = valid.begin(); it != valid.end() && codePoints < maxPastedCodePoints;) {
        const char32_t codePoint = utf8::unchecked::next(it);
        if (!isControlCharacter(codePoint)) {
            utf8::append(codePoint, result);
            // Dropped control characters do not count towards the limit.
            ++codePoints;
        }
    }
    return result;
}

} // namespace kwui
