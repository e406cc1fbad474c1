#pragma once

#include "fixtures/ReleasedBuilds.h"
#include "fixtures/SimhostProcess.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvid::test {

// Builds N and N+1 of a release folder (ReleasedBuilds) published by the release tool into
// `work`/site as a maintainer publishes them: N first, then N+1 on top of the versions document
// that N's release left in the site folder.
inline ReleasedBuilds publishTwoReleases(const std::filesystem::path& released, const std::filesystem::path& work) {
    const auto builds = ReleasedBuilds::of(released, work);
    const auto site = (work / "site").string();
    std::filesystem::remove_all(site);
    if (StartedProcess(KORVID_RELEASE_TOOL, {"publish", builds.folder.string(), site}).wait() != 0 ||
        StartedProcess(KORVID_RELEASE_TOOL,
                       {"publish", builds.nextFolder.string(), site, "--change-log", "The next build."})
                .wait() != 0) {
        throw std::runtime_error("The release tool refused to publish " + released.string());
    }
    return builds;
}

} // namespace korvid::test
