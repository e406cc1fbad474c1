/*
 * Gives a test one folder for its files and a second for its log, so folderEntries() lists what
 * the code under test left behind without the log among it.
 */
#pragma once

#include "foundation/Logger.h"
#include "foundation/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace korvid::test {

// A folder for the files under test and a log of its own, read back by the test.
class JsonFileTest : public ::testing::Test {
  protected:
    void SetUp() override { logger::init(logs.path()); }
    void TearDown() override { logger::teardown(); }

    std::filesystem::path file(const std::string& name) const { return folder.path() / name; }

    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Takes the path while the logger is still up, then tears it down so that the finished file
    // can be read. Call it last in a test, since messages logged afterwards have no logger.
    std::string logText() {
        const std::filesystem::path logFile = logger::instance().currentLogFile();
        logger::teardown();
        return readFile(logFile);
    }

    std::set<std::string> folderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    TemporaryFolder folder;
    TemporaryFolder logs;
};

} // namespace korvid::test
