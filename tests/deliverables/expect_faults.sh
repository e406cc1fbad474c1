#!/usr/bin/env bash
# Runs the deliverables check on a faulty plug-in (--plugin) or plug-in folder (--folder) and
# passes only when the check fails naming every fault given:
#   expect_faults.sh <check> --plugin|--folder <path> <expected name>...
#   expect_faults.sh <check> <check argument>... -- <expected name>...
set -uo pipefail
check="$1"
shift
arguments=()
if [[ " $* " == *" -- "* ]]; then
  while [ "$1" != -- ]; do arguments+=("$1"); shift; done
  shift
else
  arguments=("$1" "$2")
  shift 2
fi
output="$("$check" "${arguments[@]}" 2>&1)"
status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
  echo "the check passed: ${arguments[*]}" >&2
  exit 1
fi
for name in "$@"; do
  if ! grep -q -- "$name" <<<"$output"; then
    echo "the check did not name $name" >&2
    exit 1
  fi
done
