#!/usr/bin/env bash
# Runs the deliverables check on a faulty plug-in and passes only when the check fails naming
# every fault given:  expect_faults.sh <check> <plug-in> <expected name>...
set -uo pipefail
check="$1" plugin="$2"
shift 2
output="$("$check" --plugin "$plugin" 2>&1)"
status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
  echo "the check passed a faulty plug-in" >&2
  exit 1
fi
for name in "$@"; do
  if ! grep -q -- "$name" <<<"$output"; then
    echo "the check did not name $name" >&2
    exit 1
  fi
done
