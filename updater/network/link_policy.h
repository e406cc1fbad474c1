#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace updater::link_policy {

// The package replaces a binary the simulator loads and its digest comes over the same road, so
// only TLS makes it trustworthy: plain HTTP is allowed only to this computer (tests, local
// mirrors). Each function gives the reason for a refusal, or nothing when the link is allowed.
std::optional<std::string> refusal(std::string_view url);
// A redirect must itself be allowed, and may not lead from elsewhere to this computer.
std::optional<std::string> redirectRefusal(std::string_view from, std::string_view to);

bool isLoopbackHost(std::string_view host);

} // namespace updater::link_policy
