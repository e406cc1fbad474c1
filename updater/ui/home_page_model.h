#pragma once

#include "updater/model/updater.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace updater {

enum class AppState { connecting, home, downloading, extracting, error };

// What the page shows this frame.
enum class View { nothing, fetching, upToDate, inconsistent, updateAvailable, updating, error, connecting };

enum class ConfirmChoice { yes, no, dismissed };

// The page's state and logic, apart from drawing, so tests can drive it without a window.
class HomePageModel {
public:
    HomePageModel(std::filesystem::path rootPath, UpdaterServices services);
    HomePageModel(const HomePageModel&) = delete;
    HomePageModel& operator=(const HomePageModel&) = delete;

    void refresh();
    void onDownloadProgress(double percent);
    void onExtractProgress(double percent);

    // Asks for confirmation first; the dialog's answer comes through `confirm`.
    void performUpdate();
    bool confirmationShown() const { return confirmationPending; }
    void confirm(ConfirmChoice choice);

    // The view for this frame. The home view follows the load; a failed load switches to the
    // error view only once the frame that showed its end is drawn.
    View currentView();
    // Runs what waited for the frame to be drawn.
    void frameDrawn();

    AppState appState() const { return state; }
    double progress() const { return percent; }
    const std::string& errorMessage() const { return message; }
    const Updater& updater() const { return engine; }
    // Made once per load: the change logs of every newer build, empty before the load ends.
    const std::string& changeLog() const { return changeLogText; }
    // Changes whenever the error message or the change log does.
    std::uint64_t textsRevision() const { return revision; }

private:
    struct DataFuture {
        int generation = 0;
        bool done = false;
        LoadOutcome outcome;
    };

    View homeView();
    void showError(std::string text);
    void setChangeLog(std::string text);

    AppState state = AppState::home;
    double percent = 0.0;
    std::string message = "Unknown error";
    std::string changeLogText;
    // The line after a failed update's message.
    std::string logHint;
    std::uint64_t revision = 0;
    Updater engine;
    DataFuture dataFuture;
    bool confirmationPending = false;
    bool errorSwitchScheduled = false;
    std::vector<std::function<void()>> afterFrame;
};

// The change logs of every build newer than the installed one, newest first; a note in place of
// each that the load left out (indexed like available's packages).
std::string buildChangeLog(const Versions& available, const VersionInfo& local,
                           const std::vector<bool>& changeLogsLeftOut = {});

} // namespace updater
