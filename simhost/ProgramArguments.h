#pragma once

#include <string>
#include <vector>

namespace simhost {

// The program's arguments after its name, as UTF-8 (on Windows from the UTF-16 command line, so
// letters outside the ANSI code page survive).
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace simhost
