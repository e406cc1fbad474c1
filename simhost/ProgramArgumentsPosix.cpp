/*
 * Copies the arguments after argv[0]; argc must be at least 1.
 */
#include "simhost/ProgramArguments.h"

namespace simhost {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace simhost
