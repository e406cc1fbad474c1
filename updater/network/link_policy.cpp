/*
 * Judges links by the scheme and host that libcurl's URL parser finds in them, lowercased so that
 * comparisons ignore case. Both checks return the reason for a refusal, or nothing. The redirect
 * check first holds the target to the rule for any link, then compares the two hosts.
 */
#include "updater/network/link_policy.h"

#include "updater/program/update_logger.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace updater::link_policy {
namespace {

struct ParsedLink {
    std::string scheme;
    std::string host;
};

// libcurl allocates the value, so it is copied and then released with curl_free. A part that
// cannot be had comes back empty, which matches no allowed scheme.
std::string urlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) {
        return {};
    }
    std::string text = value;
    curl_free(value);
    return text;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<ParsedLink> parse(std::string_view link) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    const std::string text(link);
    // With no flags set, libcurl guesses no scheme: "example.com/a" does not parse and is refused.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    return ParsedLink{lowercase(urlPart(url.get(), CURLUPART_SCHEME)), lowercase(urlPart(url.get(), CURLUPART_HOST))};
}

} // namespace

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost") {
        return true;
    }
    std::string address(host);
    // libcurl keeps the brackets of an IPv6 host but inet_pton takes none, so "[::1]" is tried as
    // "::1".
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
        in6_addr ipv6{};
        return inet_pton(AF_INET6, address.substr(1, address.size() - 2).c_str(), &ipv6) == 1 &&
               std::memcmp(&ipv6, &in6addr_loopback, sizeof ipv6) == 0;
    }
    in_addr ipv4{};
    return inet_pton(AF_INET, address.c_str(), &ipv4) == 1 && (ntohl(ipv4.s_addr) >> 24) == 127;
}

std::optional<std::string> refusal(std::string_view url) {
    const auto link = parse(url);
    if (!link) {
        return fmt::format("\"{}\" is not a valid link", printable(url));
    }
    if (link->scheme == "https" || (link->scheme == "http" && isLoopbackHost(link->host))) {
        return std::nullopt;
    }
    return fmt::format("\"{}\" does not use HTTPS", printable(url));
}

std::optional<std::string> redirectRefusal(std::string_view from, std::string_view to) {
    if (auto reason = refusal(to)) {
        return reason;
    }
    const auto source = parse(from);
    const auto target = parse(to);
    // The target is used unchecked because refusal has already parsed it. A source that does not
    // parse counts as elsewhere, so it cannot lead to loopback; loopback to loopback is allowed.
    if (isLoopbackHost(target->host) && !(source && isLoopbackHost(source->host))) {
        return fmt::format("\"{}\" redirects to this computer", printable(from));
    }
    return std::nullopt;
}

} // namespace updater::link_policy
