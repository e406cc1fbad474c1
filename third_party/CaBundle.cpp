/*
 * Finds the certificates a TLS connection is checked against and sets them on a libcurl transfer.
 * find turns the environment and a list of candidate files into one Location, and applyTrust
 * writes that Location into the transfer's options. When find returns nothing, missingMessage
 * builds the text that says where it looked. Nothing is cached, so each call of find reads the
 * environment and the file system again.
 */
#include "third_party/CaBundle.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace ca_bundle {
namespace {

// The names are ASCII.
std::optional<std::filesystem::path> variable(std::string_view name) {
#ifdef _WIN32
    // The narrow environment is in the ANSI code page, which cannot hold every folder's name.
    const wchar_t* value = _wgetenv(std::wstring(name.begin(), name.end()).c_str());
#else
    const char* value = std::getenv(std::string(name).c_str());
#endif
    // A variable set to empty text counts as unset: both give no path.
    if (value == nullptr || *value == 0) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

bool isFile(const std::filesystem::path& path) {
    std::error_code ignored;
    // With the error_code overload a path that cannot be examined gives false instead of throwing.
    return std::filesystem::is_regular_file(path, ignored);
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

} // namespace

std::vector<std::filesystem::path> wellKnownFiles() {
#ifdef _WIN32
    return {};
#endif
    return {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/ca-bundle.pem"};
}

std::optional<Location> find(const std::vector<std::filesystem::path>& places) {
    // A variable that names no regular file does not end the search; the next source is tried.
    if (auto file = variable("SSL_CERT_FILE"); file && isFile(*file)) {
        return Location{*file, false, "SSL_CERT_FILE"};
    }
    if (auto folder = variable("SSL_CERT_DIR"); folder && isDirectory(*folder)) {
        return Location{*folder, true, "SSL_CERT_DIR"};
    }
    for (const auto& place : places) {
        if (isFile(place)) {
            return Location{place, false, "well-known place"};
        }
    }
#ifdef _WIN32
    // Schannel checks against the system's store itself.
    return Location{{}, false, "the system's certificate store"};
#else
    return std::nullopt;
#endif
}

bool needsCertificates(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // Keeps url[i] below in range for a URL shorter than the scheme.
    if (url.size() < scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // tolower is undefined for a negative char, which a byte above 127 can be, hence the cast.
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) {
            return false;
        }
    }
    return true;
}

void applyTrust(CURL* transfer, const Location& trust) {
    curl_easy_setopt(transfer, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(transfer, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trust.path.empty()) {
        // libcurl takes UTF-8 text; a path's c_str() is UTF-16 on Windows.
        const std::u8string name = trust.path.u8string();
        const std::string text(name.begin(), name.end());
        // libcurl copies string options, so text may end with this block.
        curl_easy_setopt(transfer, trust.isDirectory ? CURLOPT_CAPATH : CURLOPT_CAINFO, text.c_str());
    }
#ifdef _WIN32
    curl_easy_setopt(transfer, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
}

std::string missingMessage(const std::vector<std::filesystem::path>& places) {
    std::string message = "no trusted certificates found (looked at SSL_CERT_FILE, SSL_CERT_DIR";
    for (const auto& place : places) {
        message += ", " + place.string();
    }
    return message + ")";
}

} // namespace ca_bundle
