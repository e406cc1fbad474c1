#pragma once

#include <string_view>

namespace korvid {

// The simulator's language values.
enum class Languages { english = 0, french, german, russian, italian, spanish, portuguese, japanese, chinese };

// The simulator's language as read at the last enable; the UI texts follow it.
extern int currentLanguage;

// The language's name for the log; empty for a value the simulator does not define.
std::string_view LanguageName(int language);

} // namespace korvid
