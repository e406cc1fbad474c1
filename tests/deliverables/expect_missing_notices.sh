#!/usr/bin/env bash
# Runs the licence check on a copy of a plug-in folder's licenses/ without the notices of the
# given libraries, and passes only when the check fails naming each of them:
#   expect_missing_notices.sh <folder> <scratch folder> <source package>... -- <check command>...
set -uo pipefail
folder="$1" scratch="$2"
shift 2
removed=()
while [ "$1" != -- ]; do removed+=("$1"); shift; done
shift
rm -rf "$scratch"
mkdir -p "$scratch"
cp -r "$folder/licenses" "$scratch/"
for source in "${removed[@]}"; do
  rm -rf "${scratch:?}/licenses/$source"
  grep -vF $'\t'"$source/copyright" "$scratch/licenses/index.txt" >"$scratch/licenses/index.txt.new"
  mv "$scratch/licenses/index.txt.new" "$scratch/licenses/index.txt"
done
output="$("$@" --folder "$scratch" 2>&1)"
status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
  echo "the check passed a folder without the notices of ${removed[*]}" >&2
  exit 1
fi
for source in "${removed[@]}"; do
  if ! grep -q -- "carries $source " <<<"$output"; then
    echo "the check did not name $source" >&2
    exit 1
  fi
done
