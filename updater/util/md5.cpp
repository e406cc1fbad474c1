/*
 * Computes MD5 digests as lowercase hex text, for bytes in memory or for a file. Both functions
 * feed a Md5Context, which wraps an OpenSSL digest: it is started on construction, takes any
 * number of add calls and is finished by one call to hex. Failures are thrown as
 * std::runtime_error.
 */
#include "updater/util/md5.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace updater {
namespace {

class Md5Context {
public:
    Md5Context() : context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("Cannot start an MD5 digest");
        }
    }

    void add(const char* data, std::size_t size) {
        if (EVP_DigestUpdate(context.get(), data, size) != 1) {
            throw std::runtime_error("MD5 digest failed");
        }
    }

    // Finishes the digest, so nothing can be added afterwards. The 16 bytes of an MD5 become 32
    // characters, as each is padded to two digits: 10 gives "0a".
    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
            throw std::runtime_error("MD5 digest failed");
        }
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += fmt::format("{:02x}", digest[i]);
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context;
};

} // namespace

std::string md5Hex(std::string_view bytes) {
    Md5Context context;
    context.add(bytes.data(), bytes.size());
    return context.hex();
}

std::string md5HexOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
    }
    Md5Context context;
    std::array<char, 64 * 1024> buffer{};
    // The last read usually comes up short and sets the fail state, yet gcount still tells how
    // much arrived: a file of 70000 bytes is added as 65536 and then 4464.
    while (in) {
        in.read(buffer.data(), buffer.size());
        context.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error apart.
    if (in.bad()) {
        throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
    }
    return context.hex();
}

} // namespace updater
