#!/usr/bin/env bash
# simhost's simulator library exports exactly the functions of the SDK's list, each forwarded to a
# function simhost_core.dll exports: a plug-in importing any of them loads, and nothing else shows.
#   check_xplm_exports.sh XPLM_64.dll simhost_core.dll sdk/XPLM_64.def
set -euo pipefail
objdump=x86_64-w64-mingw32-objdump

# The names of a PE file's export table, sorted.
export_names() {
  local table
  table="$("$objdump" -p "$1")"
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' <<<"$table" | sort
}

listed="$(sed -n 's/^[[:space:]]\+\(XPLM[A-Za-z0-9_]*\)[[:space:]]*$/\1/p' "$3" | sort)"
failed=0
if ! diff <(echo "$listed") <(export_names "$1"); then
  echo "$(basename "$1") does not export exactly the functions of $(basename "$3") (< listed only, > exported only)"
  failed=1
fi
forwarders="$("$objdump" -p "$1" | sed -n 's/^.*Forwarder RVA -- //p' | sort)"
if [ "$forwarders" != "$(sed 's/^/simhost_core./' <<<"$listed")" ]; then
  echo "$(basename "$1"): not every function is forwarded to simhost_core.dll"
  failed=1
fi
missing="$(comm -23 <(echo "$listed") <(export_names "$2"))"
if [ -n "$missing" ]; then
  echo "$(basename "$2") lacks: $missing"
  failed=1
fi
exit "$failed"
