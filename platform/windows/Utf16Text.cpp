/*
 * Converts UTF-16 to UTF-8 one code point at a time: each is decoded, measured against the bytes
 * left, and only then appended, so the output never ends inside a character.
 */
#include "platform/windows/Utf16Text.h"

namespace util {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point starting at `at`, moving `at` past it.
char32_t takeCodePoint(std::u16string_view text, std::size_t& at) {
    char16_t unit = text[at++];
    // The bounds check comes before the look at the next unit, so a high surrogate ending the text
    // counts as lone.
    if (isHighSurrogate(unit) && at < text.size() && isLowSurrogate(text[at])) {
        char16_t low = text[at++];
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        return kReplacementCharacter;
    }
    return unit;
}

std::size_t encodedLength(char32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

void append(std::string& out, char32_t codePoint) {
    auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0 | (codePoint >> 6));
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC.
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string Utf8FromUtf16(std::u16string_view text, std::size_t maxBytes) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && text[at] != u'\0') {
        char32_t codePoint = takeCodePoint(text, at);
        // Subtracting cannot wrap, as the output never exceeds maxBytes, whereas adding to the
        // size could overflow near npos.
        if (encodedLength(codePoint) > maxBytes - out.size()) {
            break;
        }
        append(out, codePoint);
    }
    return out;
}

} // namespace util
