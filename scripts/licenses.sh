#!/usr/bin/env bash
# Traces files to the Debian source packages they come from, and lays out those packages' notices:
#
#   scripts/licenses.sh owners PREFIX PATH...
#       one line per PATH: its source package, a tab, the PATH; "-" for a path no package holds
#   scripts/licenses.sh lay-out FOLDER PREFIX PATH...
#       FOLDER/licenses/<source package>/copyright for the package of each PATH, the licence texts
#       they refer to in FOLDER/licenses/common-licenses/, and FOLDER/licenses/index.txt
#
# PREFIX is the build's third-party prefix (scripts/third_party.sh): what it holds is traced by its
# own records (share/doc/<source package>/files); everything else by dpkg. A folder is traced to the
# one package that has files in it, or to none when several share it (/usr/include). The notices are
# the packages' own copyright files, never written here: Debian's copyright file is what a binary
# copy of the package's code must carry.
set -euo pipefail

index_header=$'library\tversion\tlicence\tnotice'

# dpkg registers some files under /lib, others under /usr/lib; the two are one folder.
other_alias() {
  case "$1" in
    /usr/lib/* | /usr/lib64/* | /usr/bin/* | /usr/sbin/*) echo "${1#/usr}" ;;
    /lib/* | /lib64/* | /bin/* | /sbin/*) echo "/usr$1" ;;
    *) echo "$1" ;;
  esac
}

# binaries_of <path>...: "<binary package>\t<path>" for each path that one package holds, in one
# look-up of dpkg's records, which takes seconds each time; a folder of several packages belongs
# to none of them.
binaries_of() {
  local line packages
  while IFS= read -r line; do
    [[ "$line" == diversion* ]] && continue
    packages="${line%%: /*}"
    [[ "$packages" == *,* ]] && continue
    printf '%s\t%s\n' "${packages%%:*}" "/${line#*: /}"
  done < <(dpkg-query -S "$@" 2>/dev/null || true)
}

# prefix_owner <prefix> <path>: the prefix's library that installed it (a folder: the one library
# with files in it).
prefix_owner() {
  local owners
  owners="$(grep -lF -e "$2" "$1"/share/doc/*/files 2>/dev/null | xargs -r -n1 dirname | sort -u)" || true
  if [ -n "$owners" ] && [ "$(wc -l <<<"$owners")" -eq 1 ]; then
    basename "$owners"
  fi
}

# owners <prefix> <path>...
owners() {
  local prefix path real line binary
  prefix="$(realpath -m "$1")"
  shift
  local -A real_of=() binary_of=() source_of=()
  local -a asked=()
  for path in "$@"; do
    real="$(realpath -m "$path")"
    real_of[$path]="$real"
    if [[ "$real" != "$prefix"/* ]]; then asked+=("$real" "$(other_alias "$real")"); fi
  done
  if [ ${#asked[@]} -gt 0 ]; then
    while IFS=$'\t' read -r binary path; do
      binary_of[$path]="$binary"
      binary_of[$(other_alias "$path")]="$binary"
    done < <(binaries_of "${asked[@]}")
    while IFS=$'\t' read -r binary line; do
      source_of[$binary]="$line"
    done < <(dpkg-query -W -f='${Package}\t${source:Package}\n' $(printf '%s\n' "${binary_of[@]}" | sort -u) 2>/dev/null || true)
  fi
  for path in "$@"; do
    real="${real_of[$path]}"
    if [[ "$real" == "$prefix"/* ]]; then
      line="$(prefix_owner "$prefix" "$real")"
    else
      binary="${binary_of[$real]:-}"
      line="${binary:+${source_of[$binary]:-}}"
    fi
    printf '%s\t%s\n' "${line:--}" "$path"
  done
}

# record_of <prefix> <path> <source package>: the package's copyright file and version.
record_of() {
  local doc="$1/share/doc/$3" binary real
  if [ -f "$doc/copyright" ]; then
    echo "$doc/copyright" "$(cat "$doc/version")"
    return
  fi
  real="$(realpath -m "$2")"
  binary="$(binaries_of "$real" "$(other_alias "$real")" | awk -F '\t' 'NR == 1 { print $1 }')"
  # A binary-only rebuild's suffix (+b1) says nothing of the library.
  echo "/usr/share/doc/$binary/copyright" "$(dpkg-query -W -f='${Version}' "$binary" | sed 's/+b[0-9]*$//')"
}

# A machine-readable copyright file's first stanza names the library (Upstream-Name) and its
# "Files: *" stanza the licence of most of it; a free-form one is only pointed at.
field_of() {
  awk -v key="$1" -v files="$2" '
    /^$/ { stanza++; in_files = 0; next }
    /^Files:/ { in_files = ($0 ~ "^Files:[[:space:]]*\\*[[:space:]]*$") }
    files == "" && stanza == 0 && index($0, key ": ") == 1 { print substr($0, length(key) + 3); exit }
    files != "" && in_files && index($0, key ": ") == 1 { print substr($0, length(key) + 3); exit }
  ' "$3"
}

index_line() {
  local source="$1" copyright="$2" version="$3" name licence
  name="$(field_of Upstream-Name "" "$copyright")"
  licence="$(field_of License '*' "$copyright")"
  if ! grep -q '^Format:' "$copyright" || [ -z "$licence" ]; then
    licence="see the notice"
  fi
  printf '%s\t%s\t%s\t%s\n' "${name:-$source}" "$version" "$licence" "$source/copyright"
}

# The licence texts a copyright file refers to instead of holding them.
copy_common_licenses() {
  local into="$1" text
  for text in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]' "$2" | sort -u); do
    if [ -f "$text" ]; then
      mkdir -p "$into/common-licenses"
      cp -L "$text" "$into/common-licenses/"
    fi
  done
}

lay_out() {
  local folder="$1" prefix into source path copyright version lines=()
  prefix="$(realpath -m "$2")"
  shift 2
  into="$folder/licenses"
  rm -rf "$into.new"
  mkdir -p "$into.new"
  while IFS=$'\t' read -r source path; do
    if [ "$source" = - ]; then
      echo "licenses.sh: no package holds $path" >&2
      rm -rf "$into.new"
      return 1
    fi
    [ -f "$into.new/$source/copyright" ] && continue
    read -r copyright version < <(record_of "$prefix" "$path" "$source")
    mkdir -p "$into.new/$source"
    cp -L "$copyright" "$into.new/$source/copyright"
    copy_common_licenses "$into.new" "$copyright"
    lines+=("$(index_line "$source" "$copyright" "$version")")
  done < <(owners "$prefix" "$@")
  { echo "$index_header"; printf '%s\n' "${lines[@]}" | LC_ALL=C sort; } >"$into.new/index.txt"
  rm -rf "$into"
  mv "$into.new" "$into"
}

case "${1:-}" in
  owners) shift; owners "$@" ;;
  lay-out) shift; lay_out "$@" ;;
  *) echo "usage: licenses.sh owners PREFIX PATH... | lay-out FOLDER PREFIX PATH..." >&2; exit 2 ;;
esac
