// simhost: a stand-in simulator that loads plug-ins, draws its test card or landscape, runs a scenario and
// reports what it saw.
#include "simhost/CommandLine.h"
#include "simhost/Host.h"
#include "simhost/PathText.h"
#include "simhost/ProgramArguments.h"
#include "simhost/Scenario.h"

#include <fstream>
#include <iostream>

namespace {

// These become the process's exit status. In run the first failure recorded keeps its code, so a
// later kind of fault does not hide an earlier one.
enum ExitCode { ok = 0, pluginFailed = 1, badStep = 2, badUsage = 3, ruleBroken = 4 };

// A plug-in that leaves the shared GL state changed breaks a rule too; each fault is said once.
bool reportGlStateFaults(const simhost::Host& host) {
    for (const auto& fault : host.glStateFaults()) {
        std::cerr << "simhost: GL state: " << fault << '\n';
    }
    // True means no fault was found, so run negates it.
    return host.glStateFaults().empty();
}

// Takes the host from its singleton, so main can also write the report after run has thrown.
void writeReport(const simhost::CommandLine& line) {
    if (line.report.empty()) {
        return;
    }
    std::ofstream out(line.report);
    out << simhost::Host::instance().report().dump(2) << '\n';
}

int run(const simhost::CommandLine& line) {
    auto& host = simhost::Host::instance();
    host.configure(line.host);
    for (const auto& plugin : line.plugins) {
        host.loadPlugin(plugin);
    }
    int exitCode = ok;
    // If starting fails, enabling is skipped, yet the run goes on, so that frames, scenario and
    // report still take place.
    if (!host.startPlugins() || !host.enablePlugins()) {
        std::cerr << "simhost: a plug-in failed to start or enable\n";
        exitCode = pluginFailed;
    }
    // A count of 0 or more wins. Otherwise a run without a scenario gets 3 frames and one with a
    // scenario gets 0, leaving the frames to its steps.
    int frames = line.frames >= 0 ? line.frames : (line.scenario.empty() ? 3 : 0);
    host.runFrames(frames);
    if (!line.scenario.empty()) {
        std::string error = simhost::Scenario::load(line.scenario).run(host);
        if (!error.empty()) {
            std::cerr << "simhost: " << simhost::utf8FromPath(line.scenario) << ", " << error << '\n';
            exitCode = exitCode == ok ? badStep : exitCode;
        }
    }
    // A screenshot that cannot be written is reported on stderr but leaves the exit code alone.
    if (!line.screenshot.empty() && !host.screenshot(line.screenshot)) {
        std::cerr << "simhost: cannot write " << simhost::utf8FromPath(line.screenshot) << '\n';
    }
    // Plug-ins stop before the report is written, so it is taken from the state that stopping
    // leaves.
    host.stopPlugins();
    writeReport(line);
    // The call stands on the left of && so the faults are printed even when an earlier failure has
    // already set the code.
    if (!reportGlStateFaults(host) && exitCode == ok) {
        exitCode = ruleBroken;
    }
    if (exitCode == ok && !host.violations.empty()) {
        std::cerr << "simhost: a plug-in broke the plug-in interface's rules (the report's \"violations\")\n";
        exitCode = ruleBroken;
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    simhost::CommandLine line;
    try {
        line = simhost::CommandLine::parse(simhost::ProgramArguments(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "simhost: " << error.what() << '\n' << simhost::CommandLine::usage();
        return badUsage;
    }
    int exitCode = ok;
    try {
        exitCode = run(line);
    } catch (const std::exception& error) {
        std::cerr << "simhost: " << error.what() << '\n';
        // An exception skips run's own report, so it is written here from whatever the host had
        // gathered by then.
        writeReport(line);
        exitCode = pluginFailed;
    }
    // Reached after both a normal run and a failed one; only bad usage returns earlier.
    simhost::Host::instance().shutDown();
    return exitCode;
}
