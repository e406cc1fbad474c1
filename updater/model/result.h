#pragma once

#include <optional>
#include <string>

namespace updater {

// What an awaited operation delivers to the window instead of an error: no message on success,
// else the text to show.
template <class T>
struct Result {
    std::optional<std::string> message;
    T data{};
};

} // namespace updater
