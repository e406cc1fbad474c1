/*
 * Computes MD5 with Windows's BCrypt. The constructor opens an algorithm provider and a hash on
 * it, add feeds the hash, finish ends it, and the destructor releases both handles. Nothing can be
 * added after finish.
 */
#include "updater/package/md5_digest.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace updater {

struct Md5Digest::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

void require(NTSTATUS status, const char* what) {
    if (!BCRYPT_SUCCESS(status)) {
        throw std::runtime_error(what);
    }
}

} // namespace

Md5Digest::Md5Digest() : state(std::make_unique<State>()) {
    require(BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0),
            "Cannot start an MD5 digest");
    if (!BCRYPT_SUCCESS(BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0))) {
        // The destructor does not run when the constructor throws, and State holds bare handles,
        // so the provider is closed here.
        BCryptCloseAlgorithmProvider(state->algorithm, 0);
        throw std::runtime_error("Cannot start an MD5 digest");
    }
}

Md5Digest::~Md5Digest() {
    // The hash goes first, as it was made from the provider.
    BCryptDestroyHash(state->hash);
    BCryptCloseAlgorithmProvider(state->algorithm, 0);
}

void Md5Digest::add(const char* data, std::size_t size) {
    while (size > 0) {
        // BCrypt takes a 32-bit length, so larger input goes in pieces: 5368709120 bytes go as
        // 4294967295 and then 1073741825.
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data));
        require(BCryptHashData(state->hash, bytes, chunk, 0), "MD5 digest failed");
        data += chunk;
        size -= chunk;
    }
}

std::array<unsigned char, 16> Md5Digest::finish() {
    std::array<unsigned char, 16> digest{};
    require(BCryptFinishHash(state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0), "MD5 digest failed");
    return digest;
}

} // namespace updater
