#!/usr/bin/env bash
# Runs a Windows program under wine on an X server of its own that has no GLX, so no program on it
# can open an OpenGL window: the updater's start then fails as on a PC without a usable driver.
#   tests/updater/without_glx.sh WINE-RUN PREFIX PROGRAM.exe [ARGUMENT...]
# WINE-RUN and PREFIX are scripts/wine-run.sh and its prefix; a child of the program inherits the
# display, since wine hands a child the Unix environment of its parent.
set -euo pipefail

# The wine session's desktop is made by the first program that needs one, on that program's
# display. Made first on the run's own display, it does not end with the server below, so the
# programs of other tests keep theirs.
if [ -n "${DISPLAY:-}" ]; then
  "$1" "$2" cmd /c exit >/dev/null
fi

fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -extension GLX -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r number <"$fifo"
export DISPLAY=":$number"
status=0
"$@" || status=$?
exit "$status"
