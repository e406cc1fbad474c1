#!/usr/bin/env bash
# Installs the Debian packages Korvid builds and tests with, and, given a build folder, builds
# the static third-party libraries into it once (scripts/third_party.sh). Safe to run again:
# only what is missing is installed or built.
#   scripts/setup.sh [BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev
  libglew-dev libgl-dev libgl1-mesa-dri libglx-mesa0 mesa-utils-bin
  # The tests' second GL implementation: zink over lavapipe, the Vulkan software driver.
  mesa-vulkan-drivers
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev xvfb xauth xclip
  # Tests click into the updater's real window on their own X server.
  libxtst-dev
  libimgui-dev libstb-dev libfreetype-dev libglm-dev libfmt-dev nlohmann-json3-dev
  libssl-dev openssl zlib1g-dev libutfcpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  glslang-tools fonts-roboto-unhinted fonts-dejavu-core zip
  # The release tests unpack the package as a user does.
  unzip
  # The updater's tests on a case-insensitive file system: an exFAT image mounted through FUSE.
  exfatprogs exfat-fuse
  # The Windows tree: cross compiler, GoogleTest's sources to cross-build, wine to run the tests.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev googletest wine wine64
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# libcurl, libzip and GLFW are built from Debian's source packages; apt needs a deb-src entry for
# this release to fetch them, added here only when there is none.
updated=false
if ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  echo "Adding Debian's source packages for $codename to apt"
  "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/korvid-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo_cmd[@]}" apt-get update -qq
  updated=true
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$updated" = false ]; then "${sudo_cmd[@]}" apt-get update -qq; updated=true; fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A source index that was never fetched (or was cleaned away) since the entry was added.
if [ "$updated" = false ] && ! apt-get source --print-uris -qq curl >/dev/null 2>&1; then
  "${sudo_cmd[@]}" apt-get update -qq
fi

if [ $# -gt 0 ]; then
  "$here/third_party.sh" "$1/third_party"
fi
