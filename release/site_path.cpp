/*
 * Turns a web address into the relative path of its file in the site folder, refusing text that
 * would lead outside it.
 */
#include "release/site_path.h"

#include "updater/files/utf8_path.h"
#include "updater/package/package_names.h"

#include <algorithm>

#include <stdexcept>

namespace korvid::release {

std::optional<std::filesystem::path> pathInSite(std::string_view text) {
    // The length 2 keeps the NUL in the searched set, which a plain C string would end at.
    if (text.empty() || !updater::isValidUtf8(text) || text.find_first_of(std::string_view("\\\0", 2)) != text.npos) {
        return std::nullopt;
    }
    const auto plainPart = [](std::string_view part) { return !part.empty() && part != "." && part != ".."; };
    if (!std::ranges::all_of(updater::package_names::components(text), plainPart)) {
        return std::nullopt;
    }
    return updater::pathFromUtf8(text);
}

std::filesystem::path sitePathOf(const std::string& address) {
    const auto scheme = address.find("://");
    const auto path = scheme == std::string::npos ? std::string::npos : address.find('/', scheme + 3);
    const auto inSite = path == std::string::npos || address.find_first_of("?#", path) != std::string::npos
                            ? std::nullopt
                            : pathInSite(std::string_view(address).substr(path + 1));
    if (!inSite) {
        throw std::runtime_error("Not an address of a file on a web server: " + address);
    }
    return *inSite;
}

} // namespace korvid::release
