#pragma once

#include <stdexcept>

namespace updater {

// An update failure whose SEVERE line is already in the log, so it is not written twice.
class UpdateFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace updater
