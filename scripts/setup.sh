#!/usr/bin/env bash
# Installs the Debian packages Korvid builds and tests with. Safe to run again: only what is
# missing is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libglew-dev libgl-dev libgl1-mesa-dri libglx-mesa0 mesa-utils-bin
  libx11-dev xvfb xauth xclip
  libimgui-dev libstb-dev libfreetype-dev libglm-dev libfmt-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev openssl zlib1g-dev libzip-dev libutfcpp-dev libglfw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  glslang-tools fonts-roboto-unhinted fonts-dejavu-core zip
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
