#!/usr/bin/env bash
# Runs one test program for CTest. GoogleTest prints "[  SKIPPED ]" for every case of a suite
# whose set-up failed, and CTest would count such a case as skipped; a program that fails must
# fail, so its skip markers are reworded. A program that passes keeps them: its skips are real.
#   tests/judge_by_exit_code.sh PROGRAM [ARGUMENT...]
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
"$@" >"$output" 2>&1 &
program=$!
# CTest's time limit ends this script; the program must not outlive it.
trap 'kill "$program" 2>/dev/null' TERM INT
wait "$program"
status=$?
if [ "$status" -eq 0 ]; then
  cat "$output"
else
  sed 's/\[  SKIPPED \]/[ SKIPPED, BUT THE PROGRAM FAILED ]/' "$output"
fi
exit "$status"
