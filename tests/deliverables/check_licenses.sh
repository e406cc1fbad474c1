#!/usr/bin/env bash
# Fails, naming each library, when a shipped binary carries code of a library whose notice is not
# in the plug-in folder's licenses/ (its copyright file and its line in index.txt):
#   check_licenses.sh --folder <plug-in folder> --prefix <third-party prefix> --build <build folder>
#                     [--ours <folder>]... <debug file base>...
# The build folder (where the links ran: the maps name its files relatively) and the --ours folders
# hold the project's own code, the prefix excepted. Each binary is given by its files beside the
# build, <base>.map (the link's map) and <base>.debug. What it carries: every archive member and
# object its link used (the map), and every folder its code was compiled from (the names in its
# debug information), which is where header-only libraries show. Each is traced to its Debian source package (scripts/licenses.sh).
# The headers of a library the binary loads at run time declare it, they bring none of its code;
# nor do the kernel's ("linux"), whose licence leaves its system-call interface free.
set -euo pipefail

licenses_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/licenses.sh"
interfaces_only="linux"

faults=0
fault() {
  echo "$1" >&2
  faults=$((faults + 1))
}

folder=""
prefix=""
build="$PWD"
ours=()
bases=()
while [ $# -gt 0 ]; do
  case "$1" in
    --folder) folder="$2"; shift 2 ;;
    --prefix) prefix="$2"; shift 2 ;;
    --build) build="$(realpath -m "$2")"; ours+=("$build"); shift 2 ;;
    --ours) ours+=("$(realpath -m "$2")"); shift 2 ;;
    -*) echo "usage: check_licenses.sh --folder <folder> --prefix <prefix> --build <folder> [--ours <folder>]... <base>..." >&2
      exit 2 ;;
    *) bases+=("$1"); shift ;;
  esac
done
prefix="$(realpath -m "$prefix")"

is_ours() {
  local own
  [[ "$1" == "$prefix"/* ]] && return 1
  for own in "${ours[@]}"; do
    [[ "$1" == "$own"/* || "$1" == "$own" ]] && return 0
  done
  return 1
}

# What the link names relatively lies in the build folder.
absolute() {
  local path
  while IFS= read -r path; do
    if [[ "$path" == /* ]]; then echo "$path"; else echo "$build/$path"; fi
  done
}
archive_members() {
  sed -n 's|^\([^ (.][^ (]*\.a\)(.*|\1|p' "$1" | sort -u | absolute
}
loaded() {
  sed -n "s|^LOAD \\(.*$2\\)$|\\1|p" "$1" | sort -u | absolute
}
# The folders and files the line tables name (DWARF 5 keeps them in .debug_line_str, 4 in
# .debug_line), a relative one from where the compiler ran, the build folder.
compiled_from() {
  local objcopy=objcopy scratch section path
  if [ "$(head -c 2 "$1")" = MZ ]; then objcopy=x86_64-w64-mingw32-objcopy; fi
  scratch="$(mktemp -d)"
  for section in .debug_line_str .debug_line; do
    if "$objcopy" --dump-section "$section=$scratch/$section" "$1" "$scratch/copy" 2>/dev/null; then
      strings -a "$scratch/$section"
    fi
  done | sort -u | absolute | while IFS= read -r path; do
    if [ -e "$path" ]; then echo "$path"; fi
  done
  rm -rf "$scratch"
}

not_ours() {
  local path
  while IFS= read -r path; do
    if ! is_ours "$(realpath -m "$path")"; then echo "$path"; fi
  done
}

# traced <path>...: "<source package>\t<path>" of each path, "-" for a path no package holds.
traced() {
  if [ $# -gt 0 ]; then "$licenses_script" owners "$prefix" "$@"; fi
}

require_notice() {
  local binary="$1" source="$2" path="$3"
  if [ ! -f "$folder/licenses/$source/copyright" ] ||
    ! grep -qF -- $'\t'"$source/copyright" "$folder/licenses/index.txt" 2>/dev/null; then
    fault "$binary: carries $source (from $path) without its notice in $folder/licenses"
  fi
}

check_binary() {
  local base="$1" binary source path file
  binary="$(basename "$base")"
  for file in "$base.map" "$base.debug"; do
    if [ ! -f "$file" ]; then
      fault "$file: missing"
      return
    fi
  done
  local -A checked=() declared_only=()
  local -a linked shared headers
  mapfile -t linked < <({ archive_members "$base.map"; loaded "$base.map" '\.o\(bj\)\?'; } | not_ours)
  mapfile -t shared < <(loaded "$base.map" '\.so[.0-9]*')
  mapfile -t headers < <(compiled_from "$base.debug" | not_ours)
  for source in $interfaces_only $(traced "${shared[@]}" | cut -f1); do declared_only[$source]=1; done
  while IFS=$'\t' read -r source path; do
    if [ "$source" = - ]; then
      fault "$binary: links $path, which no package holds"
      continue
    fi
    [ -n "${checked[$source]:-}" ] && continue
    checked[$source]=1
    require_notice "$binary" "$source" "$path"
  done < <(traced "${linked[@]}"; traced "${headers[@]}" | while IFS=$'\t' read -r source path; do
    if [ "$source" != - ] && [ -z "${declared_only[$source]:-}" ]; then printf '%s\t%s\n' "$source" "$path"; fi
  done)
}

for base in "${bases[@]}"; do check_binary "$base"; done

if [ "$faults" -ne 0 ]; then
  echo "check_licenses.sh: $faults fault(s)" >&2
  exit 1
fi
echo "check_licenses.sh: $folder/licenses holds the notice of every library in ${bases[*]##*/}"
