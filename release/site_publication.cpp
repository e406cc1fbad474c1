#include "release/site_publication.h"

#include "release/json_file.h"
#include "release/scratch_folder.h"
#include "release/update_package.h"
#include "updater/model/json/versions.h"
#include "updater/util/md5.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

updater::Versions readPublished(const fs::path& document) {
    updater::Versions versions;
    try {
        versions = updater::Versions::fromJson(readJsonFile(document));
    } catch (const std::exception& error) {
        throw std::runtime_error(fmt::format("The published versions document {} does not read as the updater reads "
                                             "it: {}",
                                             document.string(), error.what()));
    }
    for (std::size_t at = 0; at < versions.versions.size(); ++at) {
        const auto& version = versions.versions[at].version;
        if (!version || !version->buildNumber) {
            throw std::runtime_error(fmt::format("The published versions document {} has a record without a build "
                                                 "number (the {}. of its \"versions\"), which fails every user's "
                                                 "update: mend it first",
                                                 document.string(), at + 1));
        }
    }
    return versions;
}

std::int32_t newestBuild(const updater::Versions& versions) {
    std::int32_t newest = -1;
    for (const auto& package : versions.versions) {
        newest = std::max(newest, *package.version->buildNumber);
    }
    return newest;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("Cannot write " + file.string());
    }
}

} // namespace

fs::path sitePathOf(const std::string& address) {
    const auto scheme = address.find("://");
    const auto path = scheme == std::string::npos ? std::string::npos : address.find('/', scheme + 3);
    if (path == std::string::npos || path + 1 >= address.size() ||
        address.find_first_of("?#\\", path) != std::string::npos) {
        throw std::runtime_error("Not an address of a file on a web server: " + address);
    }
    const fs::path relative = fs::path(address.substr(path + 1)).lexically_normal();
    if (relative.empty() || *relative.begin() == ".." || relative.filename().empty()) {
        throw std::runtime_error("Not an address of a file on a web server: " + address);
    }
    return relative;
}

SitePublication::SitePublication(const ReleaseFolder& folder, PublicationRequest request)
    : folder(folder), request(std::move(request)) {
    if (this->request.publishedVersions) {
        previous = this->request.publishedVersions;
        if (!fs::is_regular_file(*previous)) {
            throw std::runtime_error("No published versions document at " + previous->string());
        }
    } else if (const auto inSite = this->request.site / sitePathOf(folder.addresses().versionsInfoLink);
               fs::exists(inSite)) {
        previous = inSite;
    }
    if (this->request.changeLog && this->request.changeLogLink) {
        throw std::runtime_error("Give the change log as a text or as a link, not both");
    }
}

std::string SitePublication::packageName() const {
    std::string name = "Korvid-" + *folder.version().version;
    std::replace_if(
        name.begin() + 7, name.end(),
        [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'); }, '-');
    return name + ".zip";
}

std::string SitePublication::packageAddress() const {
    const auto& versionsAddress = folder.addresses().versionsInfoLink;
    return versionsAddress.substr(0, versionsAddress.rfind('/') + 1) + packageName();
}

std::vector<PublishedFile> SitePublication::publish() const {
    const auto& addresses = folder.addresses();
    const auto versionsPath = sitePathOf(addresses.versionsInfoLink);
    const auto updatePath = sitePathOf(addresses.updateInfoLink);
    const auto packagePath = versionsPath.parent_path() / packageName();
    if (versionsPath == updatePath) {
        throw std::runtime_error("\"updater.json\" names one address for both documents: " + addresses.updateInfoLink);
    }
    updater::Versions versions = previous ? readPublished(*previous) : updater::Versions{};
    const auto newest = newestBuild(versions);
    if (folder.buildNumber() <= newest) {
        throw std::runtime_error(fmt::format("Build {} is not above the newest published build {}{}: raise "
                                             "KORVID_BUILD_NUMBER in CMakeLists.txt and build again",
                                             folder.buildNumber(), newest,
                                             previous ? " (in " + previous->string() + ")" : std::string()));
    }
    if (fs::exists(request.site / packagePath)) {
        throw std::runtime_error("The site folder holds a package of that name already: " +
                                 (request.site / packagePath).string());
    }

    const ScratchFolder scratch(request.site, "korvid-release");
    const std::vector<PublishedFile> staged = {{scratch.path() / "package.zip", packageAddress()},
                                               {scratch.path() / "versions.json", addresses.versionsInfoLink},
                                               {scratch.path() / "update.json", addresses.updateInfoLink}};
    UpdatePackage::write(folder.path(), staged[0].file);

    updater::PackageInfo record;
    record.version = folder.version();
    record.md5 = updater::PackageHashes{
        updater::md5HexOfFile(staged[0].file), updater::md5HexOfFile(folder.path() / ReleaseFolder::kWindowsBinary),
        updater::md5HexOfFile(folder.path() / ReleaseFolder::kLinuxBinary), std::nullopt};
    record.link = packageAddress();
    record.changeLog = request.changeLog;
    record.changeLogLink = request.changeLogLink;
    versions.versions.push_back(record);
    writeText(staged[1].file, versions.toJson().dump(2) + "\n");
    writeText(staged[2].file,
              nlohmann::json({{"buildNumber", folder.buildNumber()}, {"version", *folder.version().version}}).dump(2) +
                  "\n");
    // What was written reads as the updater and the plug-in read it.
    readPublished(staged[1].file);

    std::vector<PublishedFile> published;
    for (const auto& [file, path] :
         {std::pair{staged[0], packagePath}, std::pair{staged[1], versionsPath}, std::pair{staged[2], updatePath}}) {
        const auto target = request.site / path;
        fs::create_directories(target.parent_path());
        fs::rename(file.file, target);
        published.push_back({target, file.address});
    }
    return published;
}

} // namespace korvid::release
