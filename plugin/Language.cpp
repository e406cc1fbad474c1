/*
 * Stores the language number that XPluginEnable refreshes, and names such a number by looking it
 * up in a bounds-checked table.
 */
#include "plugin/Language.h"

#include <array>

namespace korvid {

int currentLanguage = 0;

std::string_view LanguageName(int language) {
    // The order must match Languages: index 2 is german in both.
    static constexpr std::array<std::string_view, 9> names = {
        "english", "french", "german", "russian", "italian", "spanish", "portuguese", "japanese", "chinese"};
    return language >= 0 && language < static_cast<int>(names.size()) ? names[language] : std::string_view{};
}

} // namespace korvid
