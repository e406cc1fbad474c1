#!/usr/bin/env bash
# Runs the deliverables check on a faulty plug-in (--plugin) or plug-in folder (--folder) and
# passes only when the check fails naming every fault given:
#   expect_faults.sh <check> --plugin|--folder <path> <expected name>...
set -uo pipefail
check="$1" option="$2" faulty="$3"
shift 3
output="$("$check" "$option" "$faulty" 2>&1)"
status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
  echo "the check passed a faulty ${option#--}" >&2
  exit 1
fi
for name in "$@"; do
  if ! grep -q -- "$name" <<<"$output"; then
    echo "the check did not name $name" >&2
    exit 1
  fi
done
