#pragma once

#include "release/release_folder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvid::release {

// What the maintainer asks for besides the folder.
struct PublicationRequest {
    // The folder the upload is made from; its folders follow the paths of the addresses.
    std::filesystem::path site;
    // The versions document published last; without it, the one in the site folder, if any.
    std::optional<std::filesystem::path> publishedVersions;
    std::optional<std::string> changeLog;
    std::optional<std::string> changeLogLink;
};

// One file written into the site folder and the address it must be served at.
struct PublishedFile {
    std::filesystem::path file;
    std::string address;
};

// What a build's release publishes, made from its folder: the update package, the versions
// document (the published one with this build's record added: its version, the digests of the
// package and of each system's binary, the package's address, its change log) and the update
// document that the plug-in's update check reads. Every file is made and checked in a scratch
// folder first; bad input throws before anything in the site folder changes.
class SitePublication {
public:
    SitePublication(const ReleaseFolder& folder, PublicationRequest request);

    // Writes the files and returns them in the order they must be uploaded (the package first,
    // the update document last, so no user is offered a build whose files are not there yet).
    std::vector<PublishedFile> publish() const;

    // Where the versions document came from, or empty for a first release.
    const std::optional<std::filesystem::path>& previousDocument() const { return previous; }

private:
    std::string packageName() const;
    std::string packageAddress() const;

    const ReleaseFolder& folder;
    PublicationRequest request;
    std::optional<std::filesystem::path> previous;
};

// The path of an address below its host ("Korvid/versions.json"), where the site folder holds
// the file served there; throws for an address without one.
std::filesystem::path sitePathOf(const std::string& address);

} // namespace korvid::release
