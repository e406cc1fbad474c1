/*
 * Computes MD5 with OpenSSL's EVP interface, on a context that State owns and frees. The
 * constructor starts the digest, add feeds it and finish ends it, after which nothing may be
 * added; a failed step throws.
 */
#include "updater/package/md5_digest.h"

#include <openssl/evp.h>

#include <algorithm>

#include <stdexcept>

namespace updater {

struct Md5Digest::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Md5Digest::Md5Digest() : state(std::make_unique<State>()) {
    if (!state->context || EVP_DigestInit_ex(state->context.get(), EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("Cannot start an MD5 digest");
    }
}

// Defined here because destroying the unique_ptr needs the complete State.
Md5Digest::~Md5Digest() = default;

void Md5Digest::add(const char* data, std::size_t size) {
    if (EVP_DigestUpdate(state->context.get(), data, size) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
}

std::array<unsigned char, 16> Md5Digest::finish() {
    // OpenSSL may write up to EVP_MAX_MD_SIZE bytes, so the digest lands in a buffer of that size
    // and is copied out once its length proves to be 16.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state->context.get(), digest.data(), &length) != 1 || length != 16) {
        throw std::runtime_error("MD5 digest failed");
    }
    std::array<unsigned char, 16> result{};
    std::copy_n(digest.begin(), result.size(), result.begin());
    return result;
}

} // namespace updater
