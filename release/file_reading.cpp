#include "release/file_reading.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvid::release {

std::string readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot read " + file.string());
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw std::runtime_error("Cannot read " + file.string());
    }
    return bytes;
}

nlohmann::json readJsonFile(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(readFileBytes(file));
    } catch (const nlohmann::json::parse_error& error) {
        throw std::runtime_error(file.string() + " is no JSON document: " + error.what());
    }
}

} // namespace korvid::release
