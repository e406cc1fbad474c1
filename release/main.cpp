// The maintainer's release tool, run by "./korvid release":
//   korvid_release layout LINUX_FOLDER WINDOWS_FOLDER INTO [--updater-settings-of linux|windows]
//   korvid_release publish FOLDER SITE [--versions FILE]
//                  [--change-log TEXT | --change-log-file FILE | --change-log-link ADDRESS]
#include "release/file_reading.h"
#include "release/release_folder.h"
#include "release/site_publication.h"
#include "release/updater_reading.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: korvid_release layout LINUX_FOLDER WINDOWS_FOLDER INTO [--updater-settings-of linux|windows]\n"
    "       korvid_release publish FOLDER SITE [--versions FILE]\n"
    "                      [--change-log TEXT | --change-log-file FILE | --change-log-link ADDRESS]\n";

// Kept for a wrong command line: main answers it with the usage text and exit status 2, where
// other exceptions give 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `options` is keyed by the full option name with its dashes, and each option has exactly one
// value.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Splits what follows the command word, so it starts at index 2. `publish out site --versions
// v.json` gives the positionals `out` and `site` and the option `--versions` with `v.json`. The
// argument after an option is its value even if it starts with dashes itself.
Arguments parse(int argc, char** argv, const std::vector<std::string>& known) {
    Arguments arguments;
    for (int at = 2; at < argc; ++at) {
        const std::string argument = argv[at];
        if (!argument.starts_with("--")) {
            arguments.positional.push_back(argument);
            continue;
        }
        // Refusing an option that stands last keeps the `++at` below within the arguments;
        // refusing a repeated one keeps its second value from silently replacing the first.
        if (std::find(known.begin(), known.end(), argument) == known.end() || at + 1 >= argc ||
            arguments.options.contains(argument)) {
            throw UsageError("unknown, repeated or incomplete option " + argument);
        }
        arguments.options[argument] = argv[++at];
    }
    return arguments;
}

// An absent option gives nullopt, which stays distinct from an option given with an empty value.
std::optional<std::string> option(const Arguments& arguments, const std::string& name) {
    const auto found = arguments.options.find(name);
    return found == arguments.options.end() ? std::nullopt : std::optional(found->second);
}

// The command line is checked in full before layOut is called, so a usage error leaves the disk as
// it was.
void layout(const Arguments& arguments) {
    if (arguments.positional.size() != 3) {
        throw UsageError("layout takes a Linux folder, a Windows folder and the folder to lay out");
    }
    using Settings = korvid::release::ReleaseFolder::UpdaterSettings;
    const auto of = option(arguments, "--updater-settings-of");
    if (of && *of != "linux" && *of != "windows") {
        throw UsageError("--updater-settings-of takes linux or windows");
    }
    // Without the option both trees must agree on their updater.json; with it, the named system's
    // file is taken and the other's is left out.
    const auto settings = !of ? Settings::same : *of == "linux" ? Settings::linux : Settings::windows;
    const auto folder = korvid::release::ReleaseFolder::layOut(arguments.positional[0], arguments.positional[1],
                                                               arguments.positional[2], settings);
    // The version is an optional, dereferenced untested here: a ReleaseFolder cannot be
    // constructed from a version.json that lacks it.
    fmt::print("Laid out build {} ({}) for Linux and Windows in {}\n", folder.buildNumber(), *folder.version().version,
               folder.path().string());
}

// Its text, or one sentence naming the file and what is wrong with it.
std::string changeLogFileText(const std::string& file) {
    const std::string named = "The change-log file " + file;
    std::error_code error;
    // With an error code given, a missing file shows in the status instead of throwing, so the
    // user gets the sentence below and not a filesystem_error.
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        throw std::runtime_error(named + " does not exist");
    }
    // Without this test a folder would get as far as the read and fail there, without the advice.
    if (std::filesystem::is_directory(status)) {
        throw std::runtime_error(named + " is a folder: give the file that holds the change log");
    }
    auto bytes = korvid::release::readFileBytes(file, error);
    if (error) {
        throw std::runtime_error(fmt::format("{} cannot be read: {}", named, error.message()));
    }
    // Checked before the text leaves this function, so that the message can name the file it came
    // from.
    korvid::release::requireUtf8Text(bytes, named);
    return bytes;
}

// Gives the text of whichever of the two options was used, or nullopt when neither was.
// `--change-log-link` plays no part here: publish hands it to the request on its own.
std::optional<std::string> changeLogOf(const Arguments& arguments) {
    const auto text = option(arguments, "--change-log");
    const auto file = option(arguments, "--change-log-file");
    if (!file) {
        return text;
    }
    if (text) {
        throw UsageError("--change-log and --change-log-file both give the change log");
    }
    return changeLogFileText(*file);
}

// The test for an earlier publication of the same files comes first, because that run wrote
// nothing and must not be told as "Published".
void sayPublished(const korvid::release::SitePublication& publication, const korvid::release::ReleaseFolder& folder,
                  const std::filesystem::path& site) {
    const auto build = fmt::format("build {} ({})", folder.buildNumber(), *folder.version().version);
    if (publication.wasPublishedBefore()) {
        fmt::print("The site folder {} holds the publication of {} from the same files already: nothing was written\n",
                   site.string(), build);
    } else if (publication.previousDocument()) {
        fmt::print("Published {} from {}\nIts record follows those of {}\n", build, folder.path().string(),
                   publication.previousDocument()->string());
    } else {
        fmt::print("Published {} from {}\nNo versions document was published before: this build's record is the "
                   "first\n",
                   build, folder.path().string());
    }
}

// Says what the run wrote into the site: everything after a publication, what it left after one
// that stopped, nothing but the truth otherwise.
int publish(const Arguments& arguments) {
    if (arguments.positional.size() != 2) {
        throw UsageError("publish takes the release folder and the site folder");
    }
    // The constructor checks the folder, so an incomplete release ends the run before the
    // change-log file is read or the publication is set up.
    const korvid::release::ReleaseFolder folder(arguments.positional[0]);
    korvid::release::PublicationRequest request{arguments.positional[1], std::nullopt, changeLogOf(arguments),
                                                option(arguments, "--change-log-link")};
    if (const auto versions = option(arguments, "--versions")) {
        request.publishedVersions = *versions;
    }
    // What is thrown up to here goes to main, whose message says that nothing was written. From
    // publish() on, the handlers below word that by what did happen.
    korvid::release::SitePublication publication(folder, request);
    // Called on each of the three ways out and ahead of the outcome, since these steps were done
    // even when the run then fails. It asks the publication at the time of the call, so it sees
    // what publish() added.
    const auto saySettled = [&publication] {
        for (const auto& step : publication.settled()) {
            fmt::print("{}\n", step);
        }
    };
    std::vector<korvid::release::PublishedFile> published;
    try {
        published = publication.publish();
    } catch (const korvid::release::PublicationStopped& stopped) {
        // This handler has to stand before the general one, which has no list of moved files and
        // would claim that nothing, or nothing else, was written.
        saySettled();
        fmt::print(stderr, "korvid_release: {}\nMoved into the site by this run:\n", stopped.what());
        for (const auto& file : stopped.moved) {
            fmt::print(stderr, "  {}\n", file.string());
        }
        fmt::print(stderr, "{}\n", stopped.nextRun);
        return 1;
    } catch (const std::exception& error) {
        saySettled();
        // An empty settled() means this run changed nothing; otherwise the steps just printed are
        // its only changes, hence "else".
        fmt::print(stderr, "korvid_release: {}\n{}\n", error.what(),
                   publication.settled().empty() ? "Nothing was written." : "Nothing else was written.");
        return 1;
    }
    saySettled();
    sayPublished(publication, folder, request.site);
    fmt::print("Upload, in this order, each file to its address:\n");
    // The order is that of publish() and is printed unchanged, because the upload has to follow
    // it.
    for (const auto& file : published) {
        fmt::print("  {}\n    -> {}\n", file.file.string(), file.address);
    }
    return 0;
}

} // namespace

// Exit status 0 is success, 1 a failed run and 2 a wrong command line. layout reports failure only
// by throwing, while publish also returns a status, as it words its later failures itself.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "layout") {
            layout(parse(argc, argv, {"--updater-settings-of"}));
        } else if (command == "publish") {
            return publish(parse(argc, argv, {"--versions", "--change-log", "--change-log-file", "--change-log-link"}));
        } else {
            throw UsageError(command.empty() ? "no command" : "unknown command " + command);
        }
    } catch (const UsageError& error) {
        // UsageError is a runtime_error, so it must be caught before std::exception to get the
        // usage text and its own status.
        fmt::print(stderr, "korvid_release: {}\n{}", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        fmt::print(stderr, "korvid_release: {}\nNothing was written.\n", error.what());
        return 1;
    }
    return 0;
}
