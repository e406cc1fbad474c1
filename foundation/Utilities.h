#pragma once

#include <string>

namespace util {

// The local time as "YYYY.MM.DD-HH.MM.SS"; names the log files and crash traces.
std::string GetLocalTimeStamp();

} // namespace util
