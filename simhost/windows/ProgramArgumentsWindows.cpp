/*
 * Rebuilds the program's arguments as UTF-8 from the process's UTF-16 command line, ignoring argv,
 * whose narrow text may lose letters outside the code page.
 */
#include "simhost/ProgramArguments.h"

#include "simhost/windows/WideText.h"

#include <shellapi.h>

namespace simhost {

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's name; a failed split gives an empty list.
    for (int at = 1; words != nullptr && at < count; ++at) {
        arguments.push_back(utf8FromUtf16(words[at]));
    }
    LocalFree(words);
    return arguments;
}

} // namespace simhost
