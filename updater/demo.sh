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
# The updater reads no arguments: each scenario is a temporary plug-in tree whose "updater.json"
# points at http://127.0.0.1:18734, the only place the demo talks to.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build}"
only="${2:-}"
port=18734
updater="$build/Korvid/updater/linux/korvid_updater"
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

# A plug-in tree at $work/<scenario>/plugins/Korvid with build 5 installed.
lay_out_tree() {
  local scenario="$1" plugin="$work/$1/plugins/Korvid"
  mkdir -p "$plugin/lin_x64" "$plugin/updater/linux"
  echo '{"version": "1.0.5", "major": 1, "minor": 0, "revision": 5, "buildNumber": 5}' > "$plugin/version.json"
  echo "Korvid plug-in, build 5" > "$plugin/lin_x64/Korvid.xpl"
  cp "$updater" "$plugin/updater/linux/korvid_updater"
  echo "{\"versionsInfoLink\": \"http://127.0.0.1:$port/$scenario/versions.json\"}" > "$plugin/updater/linux/updater.json"
}

package_entry() {
  printf '{"version": {"version": "%s", "major": 1, "minor": 0, "revision": %d, "buildNumber": %d},
           "md5": {"package": %s, "windows": null, "linux": "%s", "macos": null}%s}' "$@"
}

publish_scenarios() {
  local installed
  for scenario in up-to-date inconsistent update-available error; do
    lay_out_tree "$scenario"
    mkdir -p "$site/$scenario"
  done
  installed="$(md5 "$work/up-to-date/plugins/Korvid/lin_x64/Korvid.xpl")"
  echo "{\"versions\": [$(package_entry 1.0.5 5 5 null "$installed" "")]}" > "$site/up-to-date/versions.json"
  echo "{\"versions\": [$(package_entry 1.0.5 5 5 null 0123456789abcdef0123456789abcdef "")]}" > "$site/inconsistent/versions.json"

  # Build 7's package: a new binary (large enough to watch the download), its version file and
  # an updater entry that the updater skips.
  local staging="$work/package"
  mkdir -p "$staging/Korvid/lin_x64" "$staging/Korvid/updater/linux"
  { echo "Korvid plug-in, build 7"; head -c 3000000 /dev/zero | tr '\0' 'k'; } > "$staging/Korvid/lin_x64/Korvid.xpl"
  echo '{"version": "1.0.7", "major": 1, "minor": 0, "revision": 7, "buildNumber": 7}' > "$staging/Korvid/version.json"
  echo "not replaced" > "$staging/Korvid/updater/linux/korvid_updater"
  (cd "$staging" && zip -q -r "$site/update-available/package.zip" Korvid)
  echo "Sharper luma sharpening and a fix for the vignette on wide screens." > "$site/update-available/changelog-6.txt"
  local new_binary package_digest
  new_binary="$(md5 "$staging/Korvid/lin_x64/Korvid.xpl")"
  package_digest="$(md5 "$site/update-available/package.zip")"
  echo "{\"versions\": [
    $(package_entry 1.0.5 5 5 null "$installed" ""),
    $(package_entry 1.0.6 6 6 null 00000000000000000000000000000006 ", \"changeLogLink\": \"http://127.0.0.1:$port/update-available/changelog-6.txt\""),
    $(package_entry 1.0.7 7 7 "\"$package_digest\"" "$new_binary" ", \"link\": \"http://127.0.0.1:$port/update-available/package.zip\", \"changeLog\": \"New film grain presets.\\nFaster depth of field.\"")
  ]}" > "$site/update-available/versions.json"
}

start_display() {
  if [ -n "${DISPLAY:-}" ] && [ -n "$only" ]; then return; fi
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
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
