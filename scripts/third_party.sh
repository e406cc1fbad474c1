#!/usr/bin/env bash
# Builds the libraries that Debian ships only as shared objects (libzip, GLFW), and libcurl, as
# static position-independent archives from Debian's own source packages, into one prefix:
#
#   scripts/third_party.sh <prefix>
#
# The prefix is built once: when its "versions.txt" was written by this same recipe, nothing is
# done. Sources come from `apt-get source`, which checks them against the archive's signed index
# like any package; scripts/setup.sh makes sure a deb-src entry exists.
set -euo pipefail

prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="$(($(nproc) < 4 ? $(nproc) : 4))"
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)"
stamp="$prefix/versions.txt"

if [ -f "$stamp" ] && grep -qx "recipe $recipe" "$stamp"; then
  exit 0
fi

if ! apt-get source --print-uris -qq curl >/dev/null 2>&1; then
  echo "third_party.sh: no Debian source index; run scripts/setup.sh first" >&2
  exit 1
fi

work="$prefix/work"
find "$prefix" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
mkdir -p "$work"
versions=()
started=$SECONDS

# build <source package> <cmake option>...: fetch, configure, build and install one library.
build() {
  local package="$1"; shift
  local fetched="$work/$package"
  mkdir -p "$fetched"
  (cd "$fetched" && apt-get source -qq "$package" >/dev/null)
  local dsc; dsc="$(basename "$(ls "$fetched"/*.dsc)" .dsc)"
  local tree; tree="$(find "$fetched" -mindepth 1 -maxdepth 1 -type d)"
  echo "third_party.sh: building ${dsc/_/ }"
  cmake -S "$tree" -B "$fetched/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_TESTING=OFF "$@" >"$fetched/configure.log"
  cmake --build "$fetched/build" -j "$jobs" >"$fetched/build.log"
  cmake --install "$fetched/build" >/dev/null
  versions+=("${dsc/_/ }")
}

# HTTP and HTTPS only, over Debian's static OpenSSL and zlib; no certificate place of the build
# machine is compiled in (the programs look for this system's bundle at run time).
build curl -DBUILD_CURL_EXE=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
  -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_USE_OPENSSL=ON -DOPENSSL_USE_STATIC_LIBS=ON \
  -DCURL_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
  -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DCURL_USE_GSSAPI=OFF -DUSE_LIBRTMP=OFF -DENABLE_UNIX_SOCKETS=OFF \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF

# Deflate only: no bzip2, xz, zstd or encryption back end to pull in. Its random names come from
# /dev/urandom: arc4random is newer (glibc 2.36) than the oldest systems the folder runs on.
build libzip -DHAVE_ARC4RANDOM=0 -DZLIB_USE_STATIC_LIBS=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF

# X11 only; GLFW opens its X extensions and libGL itself at run time.
build glfw3 -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF -DGLFW_USE_WAYLAND=OFF

rm -rf "$work"
{
  echo "recipe $recipe"
  printf '%s\n' "${versions[@]}"
} >"$stamp"
echo "third_party.sh: built ${#versions[@]} libraries into $prefix in $((SECONDS - started)) s"
