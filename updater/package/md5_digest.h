#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace updater {

// One MD5 digest over added bytes, from the system's own MD5: OpenSSL's on Linux
// (md5_digest_openssl.cpp), BCrypt's on Windows (md5_digest_bcrypt.cpp). Throws when the system
// refuses.
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void add(const char* data, std::size_t size);
    std::array<unsigned char, 16> finish();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace updater
