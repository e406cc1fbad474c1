/*
 * Decides what the page shows: engine callbacks and the user's answers set a small state, and the
 * drawing code reads it as a view. A refresh starts a load and parks its outcome in dataFuture,
 * which homeView turns into a view while the state is home. A confirmed update moves the state
 * through its progress callbacks and ends in the error view or in another refresh. frameDrawn must
 * follow each drawn frame, because a failed load reaches the error view only through the actions
 * queued there.
 */
#include "updater/ui/home_page_model.h"

#include "updater/files/plain_path.h"
#include "updater/files/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>

namespace updater {

namespace {

// Where a failed update's log is: in the plug-in folder the updater belongs to, under the name
// the user gave that folder.
std::string updateLogHint(const std::filesystem::path& rootPath) {
    return fmt::format("Please consult the log file in the Resources/plugins/{}/updater directory.",
                       utf8Text(folderNameOf(rootPath / "..")));
}

} // namespace

// The hint is declared before the engine, so it is made from rootPath before the path is moved
// away. The refresh waits for the body, when the members its callback writes, some declared after
// the engine, exist.
HomePageModel::HomePageModel(std::filesystem::path rootPath, UpdaterServices services)
    : logHint(updateLogHint(rootPath)), engine(
                                            std::move(rootPath), [this](double p) { onDownloadProgress(p); },
                                            [this](double p) { onExtractProgress(p); }, std::move(services)) {
    refresh();
}

// Each load carries its own generation number: if load 3 ends after another refresh has started
// load 4, its callback finds 4 in dataFuture and changes nothing. The new dataFuture is stored
// before loadData, so a callback that ran at once would still match.
void HomePageModel::refresh() {
    engine.invalidateData();
    const int generation = dataFuture.generation + 1;
    dataFuture = DataFuture{generation, false, {}};
    errorSwitchScheduled = false;
    setChangeLog({});
    engine.loadData([this, generation](LoadOutcome outcome) {
        if (generation == dataFuture.generation) {
            dataFuture.done = true;
            dataFuture.outcome = std::move(outcome);
            // Without both sides there is nothing to compare, and the change log stays empty as
            // set above.
            if (engine.availableVersions() && engine.localVersion()) {
                setChangeLog(
                    buildChangeLog(*engine.availableVersions(), *engine.localVersion(), engine.changeLogsLeftOut()));
            }
        }
    });
    state = AppState::home;
}

void HomePageModel::onDownloadProgress(double p) {
    state = AppState::downloading;
    percent = p;
}

void HomePageModel::onExtractProgress(double p) {
    state = AppState::extracting;
    percent = p;
}

void HomePageModel::performUpdate() {
    confirmationPending = true;
}

// Closing the dialog without an answer counts as no. On yes the state changes before the engine
// starts, so the updating view does not wait for the first progress report.
void HomePageModel::confirm(ConfirmChoice choice) {
    confirmationPending = false;
    if (choice != ConfirmChoice::yes) {
        state = AppState::home;
        return;
    }
    state = AppState::downloading;
    engine.performUpdate([this](Result<bool> result) {
        if (result.message) {
            std::string text = *result.message + "\n" + logHint;
            // Without a log the hint leads nowhere: say why there is none.
            if (engine.logProblem()) {
                text += "\n" + *engine.logProblem();
            }
            showError(std::move(text));
        } else {
            // A finished update loads everything again, so the home view is chosen from fresh data
            // and not from what was known before.
            refresh();
        }
    });
}

View HomePageModel::currentView() {
    switch (state) {
    case AppState::connecting:
        return View::connecting;
    case AppState::home:
        return homeView();
    case AppState::downloading:
    case AppState::extracting:
        return View::updating;
    case AppState::error:
        return View::error;
    }
    return View::nothing;
}

View HomePageModel::homeView() {
    if (!dataFuture.done) {
        return View::fetching;
    }
    const LoadOutcome& outcome = dataFuture.outcome;
    // An error of the load itself takes precedence over the message inside its result.
    const auto failure = outcome.error ? outcome.error : outcome.result.message;
    if (failure) {
        // Several frames may ask for the view, but the flag lets each load queue the switch only
        // once; refresh clears it. The action holds its own copy of the text, since a refresh
        // replaces the outcome.
        if (!errorSwitchScheduled) {
            errorSwitchScheduled = true;
            afterFrame.push_back([this, text = *failure] { showError(text); });
        }
        return View::nothing;
    }
    switch (engine.state()) {
    case UpdateState::upToDate:
        return View::upToDate;
    case UpdateState::localInconsistency:
        return View::inconsistent;
    case UpdateState::updateAvailable:
        return View::updateAvailable;
    case UpdateState::dataNotLoaded:
        state = AppState::error;
        return View::nothing;
    }
    return View::nothing;
}

void HomePageModel::frameDrawn() {
    // Moved out first, so an action that queues another one does not disturb this loop; the new
    // one waits for the next frame.
    auto actions = std::move(afterFrame);
    afterFrame.clear();
    for (auto& action : actions) {
        action();
    }
}

void HomePageModel::showError(std::string text) {
    message = std::move(text);
    // The string object stays the same when its text changes, so the revision is what tells a
    // layout to break the lines again.
    ++revision;
    state = AppState::error;
}

void HomePageModel::setChangeLog(std::string text) {
    // Swapped, not assigned: assigning a short text keeps the long one's buffer, so a reload would
    // hold the old change log while it builds the new one.
    changeLogText.swap(text);
    ++revision;
}

std::string buildChangeLog(const Versions& available, const VersionInfo& local,
                           const std::vector<bool>& changeLogsLeftOut) {
    const auto& packages = available.versions;
    std::vector<std::size_t> newer;
    for (std::size_t index = 0; index < packages.size(); ++index) {
        const auto& version = packages[index].version;
        // A package without a build number cannot be compared and is skipped; without a local one
        // the result is empty. With build 5 installed and 3, 7 and 6 available, indices 1 and 2
        // are kept and then sorted to 7, 6.
        if (version && version->buildNumber && local.buildNumber && *version->buildNumber > *local.buildNumber) {
            newer.push_back(index);
        }
    }
    std::stable_sort(newer.begin(), newer.end(), [&packages](std::size_t a, std::size_t b) {
        return *packages[a].version->buildNumber > *packages[b].version->buildNumber;
    });
    const std::string leftOutNote =
        fmt::format("Change log left out: the change logs of newer builds fill the {} MiB the updater loads.",
                    Updater::maxChangeLogBytes >> 20);
    std::size_t trailingBreaks = 0;
    // Run twice with the same pieces, first to count bytes and then to append them, so both passes
    // must take the same branches. The last package decides how many line breaks are left to trim.
    const auto eachPiece = [&](const auto& take) {
        for (const std::size_t index : newer) {
            const PackageInfo& package = packages[index];
            take("Version ");
            take(package.version->version.value_or(""));
            take(":\n\n");
            const bool leftOut = index < changeLogsLeftOut.size() && changeLogsLeftOut[index];
            if (package.changeLog || leftOut) {
                take(leftOut ? leftOutNote : *package.changeLog);
                take("\n\n");
                trailingBreaks = 2;
            } else {
                take("Empty change log\n");
                trailingBreaks = 1;
            }
        }
    };
    // Sized first: grown by doubling, a text of 16 MiB would be held twice while it moves.
    std::size_t size = 0;
    eachPiece([&size](std::string_view piece) { size += piece.size(); });
    std::string text;
    text.reserve(size);
    eachPiece([&text](std::string_view piece) { text += piece; });
    // For a single version 1.2 with the log "Fix" the pieces make 19 bytes, and dropping the final
    // two line breaks leaves 17. With no newer build both numbers are 0.
    text.resize(text.size() - trailingBreaks);
    return text;
}

} // namespace updater
