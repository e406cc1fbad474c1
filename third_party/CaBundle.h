#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;

// Where this system keeps its trusted certificates. The TLS library is linked in statically and
// knows no place of its own (the build machine's is not compiled in), so every HTTPS client asks
// here and hands the answer to libcurl.
namespace ca_bundle {

struct Location {
    // Empty on Windows for the system's own store, which Schannel consults itself.
    std::filesystem::path path;
    // A folder of hashed certificates (SSL_CERT_DIR) rather than one bundle file.
    bool isDirectory = false;
    // What named it, for the log: the variable, or "well-known place".
    std::string source;
};

// The bundle files of Debian, Ubuntu and Arch; Fedora and RHEL; openSUSE.
std::vector<std::filesystem::path> wellKnownFiles();

// The first that exists: the file SSL_CERT_FILE names, the folder SSL_CERT_DIR names, then each
// of `places` in order.
std::optional<Location> find(const std::vector<std::filesystem::path>& places = wellKnownFiles());

// Whether a transfer of this URL checks a server certificate (an https URL, in any case).
bool needsCertificates(std::string_view url);

// The message for a transfer that cannot start because `find` found nothing.
std::string missingMessage(const std::vector<std::filesystem::path>& places = wellKnownFiles());

// Sets a transfer's certificate checks, the same in every client: peer and host name always
// checked, against the file or folder `trust` names, or with an empty path against the system's
// own store (the TLS library's default). On Windows a revocation server that cannot be reached
// does not fail the transfer (company networks often block them); a revoked certificate still does.
void applyTrust(CURL* transfer, const Location& trust);

} // namespace ca_bundle
