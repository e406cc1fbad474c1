/*
 * Turns bytes from memory, a path or an open C file into MD5 text by feeding them to one
 * Md5Digest. The file readers go through a fixed 64 KiB buffer, so memory does not grow with the
 * file, and a read error throws instead of giving the digest of a part.
 */
#include "updater/package/md5.h"

#include "updater/package/md5_digest.h"

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>

namespace updater {
std::string md5HexOf(const std::array<unsigned char, 16>& digest) {
    std::string text;
    for (const unsigned char byte : digest) {
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

std::string md5Hex(std::string_view bytes) {
    Md5Digest digest;
    digest.add(bytes.data(), bytes.size());
    return md5HexOf(digest.finish());
}

std::string md5HexOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
    }
    Md5Digest digest;
    std::array<char, 64 * 1024> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually falls short and fails the stream, yet its bytes count, so they are
        // added before the loop tests the stream again.
        digest.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
    }
    return md5HexOf(digest.finish());
}

std::string md5HexOfOpenFile(std::FILE* file) {
    Md5Digest digest;
    std::array<char, 64 * 1024> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        digest.add(buffer.data(), got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file) != 0) {
        throw std::runtime_error("Cannot read the downloaded package");
    }
    return md5HexOf(digest.finish());
}

} // namespace updater
