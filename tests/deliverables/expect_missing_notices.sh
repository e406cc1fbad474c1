#!/usr/bin/env bash
# Runs the licence check on a copy of a plug-in folder's licenses/ without the notices of the
# given libraries, and passes only when the check fails naming each of them:
#   expect_missing_notices.sh <folder> <scratch folder> <source package>... -- <check command>...
set -euo pipefail
folder="$1" scratch="$2"
shift 2
expected=()
rm -rf "$scratch"
mkdir -p "$scratch"
cp -r "$folder/licenses" "$scratch/"
while [ "$1" != -- ]; do
  rm -rf "${scratch:?}/licenses/$1"
  grep -vF $'\t'"$1/copyright" "$scratch/licenses/index.txt" >"$scratch/licenses/index.txt.new"
  mv "$scratch/licenses/index.txt.new" "$scratch/licenses/index.txt"
  expected+=("carries $1 ")
  shift
done
shift
exec "$(dirname "${BASH_SOURCE[0]}")/expect_faults.sh" "$@" --folder "$scratch" -- "${expected[@]}"
