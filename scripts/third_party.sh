#!/usr/bin/env bash
# Builds the libraries that Debian ships only as shared objects (fmt, libzip, GLFW), and libcurl,
# as static position-independent archives from Debian's own source packages, into one prefix:
#
#   scripts/third_party.sh <prefix> [<CMake toolchain file>]
#
# With a toolchain file (the Windows one in cmake/toolchains) it cross-builds the Windows set
# instead: fmt, FreeType, libcurl over Schannel, GLEW, GLFW, libzip and Dear ImGui, with zlib from
# Debian's mingw-w64 package, and stages the header-only libraries into the prefix, so the cross
# compiler never sees the host's include folder.
#
# The prefix is built once: when its "versions.txt" was written by this same recipe, nothing is
# done. Sources come from `apt-get source`, which checks them against the archive's signed index
# like any package; scripts/setup.sh makes sure a deb-src entry exists.
set -euo pipefail

prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
toolchain="${2:+$(realpath "$2")}"
jobs="$(($(nproc) < 4 ? $(nproc) : 4))"
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)"
if [ -n "$toolchain" ]; then
  recipes="$(dirname "${BASH_SOURCE[0]}")/third_party"
  recipe="$(cat "${BASH_SOURCE[0]}" "$toolchain" "$recipes"/*/* | sha256sum | cut -c1-16)"
fi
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

# Each library's record, in share/doc/<source package>/ as Debian keeps its own: "copyright" (the
# package's notice and licence, which must go with every binary that links the library),
# "version", and "files", what the prefix holds of it, by which a path is traced to its library.
record() {
  local doc="$prefix/share/doc/$1"
  mkdir -p "$doc"
  cp "$2" "$doc/copyright"
  echo "$3" >"$doc/version"
}

# fetch <source package>: unpacks it into its own work folder, `fetched`, and sets `tree` to
# the unpacked source.
fetch() {
  fetched="$work/$1"
  mkdir -p "$fetched"
  (cd "$fetched" && apt-get source -qq "$1" >/dev/null)
  local dsc; dsc="$(basename "$(ls "$fetched"/*.dsc)" .dsc)"
  tree="$(find "$fetched" -mindepth 1 -maxdepth 1 -type d)"
  echo "${dsc/_/ }" >"$fetched/version"
  record "$1" "$tree/debian/copyright" "${dsc#*_}"
  echo "third_party.sh: ${dsc/_/ }"
}

# build <source package> <cmake option>...: fetch, configure, build and install one library.
# `cmake_dir=DIR` before it configures DIR (relative to the unpacked package, or absolute with the
# package's folder passed as SOURCE_PACKAGE_DIR) instead of the package's top folder.
build() {
  local fetched tree
  fetch "$1"; shift
  local cmake_source="$tree"
  case "${cmake_dir:-}" in
    "") ;;
    /*) cmake_source="$cmake_dir" ;;
    *) cmake_source="$tree/$cmake_dir" ;;
  esac
  cmake -S "$cmake_source" -B "$fetched/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} -DSOURCE_PACKAGE_DIR="$tree" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_TESTING=OFF "$@" >"$fetched/configure.log"
  if ! cmake --build "$fetched/build" -j "$jobs" >"$fetched/build.log"; then
    tail -n 40 "$fetched/build.log" >&2
    return 1
  fi
  cmake --install "$fetched/build" >/dev/null
  cp "$fetched/build/install_manifest.txt" "$prefix/share/doc/$(basename "$fetched")/files"
}

# The libraries do not depend on each other, and most of each build is a one-threaded
# configuration, so they are built side by side: `started_builds` holds their processes.
started_builds=()
in_background() {
  "$@" &
  started_builds+=($!)
}
await_builds() {
  local pid failed=0
  for pid in "${started_builds[@]}"; do wait "$pid" || failed=1; done
  return "$failed"
}

# HTTP and HTTPS only, with zlib (gzip and deflate bodies) and nothing else to pull in; no
# certificate place of the build machine is compiled in.
curl_options=(-DBUILD_CURL_EXE=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON
  -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON
  -DCURL_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF
  -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF
  -DCURL_USE_GSSAPI=OFF -DUSE_LIBRTMP=OFF -DENABLE_UNIX_SOCKETS=OFF
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF)

# Deflate only: no bzip2, xz, zstd or encryption back end to pull in.
libzip_options=(-DZLIB_USE_STATIC_LIBS=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
  -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF)

glfw_options=(-DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF)

# TrueType and OpenType outlines only: no PNG glyphs or shaping. Its gzip module uses the one zlib
# everything else links, not a copy of its own, whose names would clash with it.
freetype_options=(-DFT_REQUIRE_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)

# Compiled once here instead of in every file that formats (its header-only form).
fmt_options=(-DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON)

# stage <folder or file under /usr/include>...: header-only libraries, copied from their Debian
# packages into the prefix's own include folder.
stage() {
  local header package source version
  mkdir -p "$prefix/include"
  for header in "$@"; do
    cp -rL "/usr/include/$header" "$prefix/include/"
    package="$(dpkg -S "/usr/include/$header" | head -1 | cut -d: -f1)"
    version="$(dpkg-query -W -f='${Version}' "$package")"
    source="$(dpkg-query -W -f='${source:Package}' "$package")"
    versions+=("$package $version (headers)")
    record "$source" "/usr/share/doc/$package/copyright" "$version"
    find "$prefix/include/$header" -type f >"$prefix/share/doc/$source/files"
  done
}

# ImGui's GLFW back end and its FreeType font builder include GLFW's and FreeType's installed
# headers.
glfw_and_freetype_then_imgui() {
  local freetype
  build freetype "${freetype_options[@]}" &
  freetype=$!
  build glfw3 "${glfw_options[@]}"
  wait "$freetype"
  # Debian's imgui source has a Makefile only; scripts/third_party/imgui builds it the same way.
  cmake_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/third_party/imgui" build imgui
}

if [ -z "$toolchain" ]; then
  # TLS over Debian's static OpenSSL; the programs look for this system's bundle at run time.
  in_background build curl "${curl_options[@]}" -DCURL_USE_OPENSSL=ON -DOPENSSL_USE_STATIC_LIBS=ON

  # Its random names come from /dev/urandom: arc4random is newer (glibc 2.36) than the oldest
  # systems the folder runs on.
  in_background build libzip -DHAVE_ARC4RANDOM=0 "${libzip_options[@]}"

  # X11 only; GLFW opens its X extensions and libGL itself at run time.
  in_background build glfw3 "${glfw_options[@]}" -DGLFW_USE_WAYLAND=OFF

  in_background build fmtlib "${fmt_options[@]}"
else
  stage nlohmann glm utf8cpp stb

  in_background build fmtlib "${fmt_options[@]}"

  # The test servers' library, whole: Debian's header declares what its shared object holds.
  fetch cpp-httplib
  cp "$tree/httplib.h" "$prefix/include/"
  echo "$prefix/include/httplib.h" >"$prefix/share/doc/cpp-httplib/files"

  # TLS through Schannel, which trusts the system's certificate store; the Unicode file API,
  # so a certificate file's UTF-8 name opens whatever its letters.
  in_background build curl "${curl_options[@]}" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DENABLE_UNICODE=ON

  in_background build libzip "${libzip_options[@]}"

  # Only the static library, without its programs.
  cmake_dir=build/cmake in_background build glew -DBUILD_UTILS=OFF

  in_background glfw_and_freetype_then_imgui
fi
await_builds
for version in "$work"/*/version; do versions+=("$(cat "$version")"); done

rm -rf "$work"
{
  echo "recipe $recipe"
  printf '%s\n' "${versions[@]}"
} >"$stamp"
echo "third_party.sh: built ${#versions[@]} libraries into $prefix in $((SECONDS - started)) s"
