#!/usr/bin/env bash
# Runs the updater against a local demo server, so each of its views can be seen.
#
#   updater/demo.sh [BUILD_DIR]              every view in a private Xvfb, screenshots saved in
#                                            BUILD_DIR/screenshots/demo-<scenario>.png
#   updater/demo.sh [BUILD_DIR] SCENARIO     one scenario in a window on $DISPLAY (a private
#                                            Xvfb when none is set) until the window is closed
#
# Scenarios: up-to-date, inconsistent, update-available (confirm it to watch the download and
# the unpacking; afterwards the window shows the up-to-date view), error.
# The updater reads no arguments: each scenario is a temporary plug-in tree, a copy of the plug-in
# folder as built (BUILD_DIR/Korvid), whose "updater.json" is pointed at http://127.0.0.1:18734,
# the only place the demo talks to.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build}"
only="${2:-}"
port=18734
folder="$build/Korvid"
updater="$folder/updater/linux/korvid_updater"
for program in "$updater" "$build/updater/updater_demo_server" "$build/updater/updater_demo_snapshot"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build first (ninja -C $build korvid_updater updater_demo_server updater_demo_snapshot)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

site="$work/site"
md5() { md5sum "$1" | cut -d' ' -f1; }

# The built folder's own version, which the demo's builds count on from.
build_number="$(sed -n 's/.*"buildNumber": *\([0-9]*\).*/\1/p' "$folder/version.json")"
major="$(sed -n 's/.*"major": *\([0-9]*\).*/\1/p' "$folder/version.json")"
minor="$(sed -n 's/.*"minor": *\([0-9]*\).*/\1/p' "$folder/version.json")"
revision="$(sed -n 's/.*"revision": *\([0-9]*\).*/\1/p' "$folder/version.json")"

# A plug-in tree at $work/<scenario>/plugins/Korvid: the folder as built, its settings pointed at
# the demo server.
lay_out_tree() {
  local scenario="$1" plugin="$work/$1/plugins/Korvid"
  mkdir -p "$work/$scenario/plugins"
  cp -a "$folder" "$plugin"
  printf '{"updateInfoLink": "http://127.0.0.1:%s/%s/current.json", "versionsInfoLink": "http://127.0.0.1:%s/%s/versions.json"}\n' \
    "$port" "$scenario" "$port" "$scenario" > "$plugin/updater.json"
}

# version_record STEP: the version file of the build STEP builds after the installed one.
version_record() {
  local step="$1"
  printf '{"version": "%d.%d.%d+%d", "major": %d, "minor": %d, "revision": %d, "buildNumber": %d}' \
    "$major" "$minor" "$((revision + step))" "$((build_number + step))" "$major" "$minor" "$((revision + step))" \
    "$((build_number + step))"
}

# package_entry STEP PACKAGE_MD5 LINUX_MD5 MORE
package_entry() {
  printf '{"version": %s, "md5": {"package": %s, "windows": null, "linux": "%s", "macos": null}%s}' \
    "$(version_record "$1")" "$2" "$3" "$4"
}

publish_scenarios() {
  local installed
  for scenario in up-to-date inconsistent update-available error; do
    lay_out_tree "$scenario"
    mkdir -p "$site/$scenario"
  done
  installed="$(md5 "$folder/lin_x64/Korvid.xpl")"
  echo "{\"versions\": [$(package_entry 0 null "$installed" "")]}" > "$site/up-to-date/versions.json"
  echo "{\"versions\": [$(package_entry 0 null 0123456789abcdef0123456789abcdef "")]}" > "$site/inconsistent/versions.json"

  # The package two builds on: the folder as built with that build's version file. Its binaries
  # barely compress (some 10 MB zipped), so at the server's slow pace the download takes a while.
  local staging="$work/package"
  mkdir -p "$staging"
  cp -a "$folder" "$staging/Korvid"
  version_record 2 > "$staging/Korvid/version.json"
  (cd "$staging" && zip -q -r "$site/update-available/package.zip" Korvid)
  echo "Sharper luma sharpening and a fix for the vignette on wide screens." > "$site/update-available/changelog-1.txt"
  local package_digest
  package_digest="$(md5 "$site/update-available/package.zip")"
  echo "{\"versions\": [
    $(package_entry 0 null "$installed" ""),
    $(package_entry 1 null 00000000000000000000000000000001 ", \"changeLogLink\": \"http://127.0.0.1:$port/update-available/changelog-1.txt\""),
    $(package_entry 2 "\"$package_digest\"" "$installed" ", \"link\": \"http://127.0.0.1:$port/update-available/package.zip\", \"changeLog\": \"New film grain presets.\\nFaster depth of field.\"")
  ]}" > "$site/update-available/versions.json"
}

start_display() {
  if [ -n "${DISPLAY:-}" ] && [ -n "$only" ]; then return; fi
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
}

run_updater() {
  local scenario="$1"
  (cd "$work/$scenario/plugins/Korvid/updater/linux" && LIBGL_ALWAYS_SOFTWARE=1 exec ./korvid_updater)
}

publish_scenarios
"$build/updater/updater_demo_server" "$site" --port "$port" --lifetime 900 --slow-downloads > /dev/null &
pids+=($!)
sleep 0.5
start_display

if [ -n "$only" ]; then
  [ -d "$work/$only" ] || { echo "unknown scenario $only" >&2; exit 1; }
  echo "Showing '$only' on $DISPLAY; close the window to end the demo."
  run_updater "$only"
  exit 0
fi

mkdir -p "$build/screenshots"
for scenario in up-to-date inconsistent update-available error; do
  run_updater "$scenario" > "$work/$scenario.log" 2>&1 &
  pid=$!
  sleep 3
  "$build/updater/updater_demo_snapshot" "$build/screenshots/demo-$scenario.png" 600 400
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "saved $build/screenshots/demo-$scenario.png"
done
