#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#endif

namespace korvid::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
  public:
#ifdef _WIN32
    // No mkdtemp there. The name holds a blank, accents and CJK letters, so every file test run
    // in it also goes through the UTF-16 paths.
    TemporaryFolder() {
        static int made = 0;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string unique = std::to_string(_getpid()) + "-" + std::to_string(made++);
            folder = base / (u8"korvid Prüfung 東京 " + std::u8string(unique.begin(), unique.end()));
            if (std::filesystem::create_directory(folder)) {
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
#else
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvid-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        folder = pattern;
    }
#endif
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

  private:
    std::filesystem::path folder;
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace korvid::test
