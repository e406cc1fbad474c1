/*
 * Shortens UTF-8 text without splitting a character.
 */
#include "updater/program/text_excerpt.h"

namespace updater {
namespace {

bool continuesACharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string excerpt(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    // With maxBytes 2, "aé" (61 C3 A9) has a continuation byte at 2, so cut moves to 1: "a...".
    std::size_t cut = maxBytes;
    while (cut > 0 && continuesACharacter(text[cut])) {
        --cut;
    }
    std::string shortened(text.substr(0, cut));
    shortened += ellipsis;
    return shortened;
}

} // namespace updater
