// For the tests of another tree (the Windows one, whose programs cannot start this system's
// release tool): publish_releases_for_tests RELEASE_FOLDER WORK writes WORK/build-n/Korvid,
// WORK/build-n+1/Korvid and the site folder WORK/site with both builds published.
#include "PublishedReleases.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RELEASE_FOLDER WORK\n", argv[0]);
        return 2;
    }
    try {
        korvid::test::publishTwoReleases(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
