#!/usr/bin/env bash
# Runs a scenario with the Linux simhost and the Linux tests' build of the plug-in, so the Windows
# tree's end-to-end test can compare its pictures with these:
#   linux_reference.sh SIMHOST PLUGIN SCENARIO OUTPUT_FOLDER   writes OUTPUT_FOLDER/overlay.png
set -euo pipefail

simhost="$1" plugin="$2" scenario="$3" out="$4"
for file in "$simhost" "$plugin"; do
  if [ ! -e "$file" ]; then
    echo "$file is missing: build the Linux tree first (ninja -C build simhost korvid_xpl_loopback)" >&2
    exit 1
  fi
done
rm -rf "$out"
mkdir -p "$out"
"$simhost" --plugin "$plugin" --root "$out/root" --screenshot "$out/overlay.png" "$scenario"
