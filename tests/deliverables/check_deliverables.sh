#!/usr/bin/env bash
# Fails, naming each fault, when a binary of the plug-in folder would not load on every current
# desktop Linux (glibc 2.34 and GCC 11's libstdc++, as on Ubuntu 22.04, or newer) or, for the
# Windows binaries (PE files), on every 64-bit Windows:
#   check_deliverables.sh --plugin <Korvid.xpl> [--plugin-debug <Korvid.xpl.debug>]
#                         --updater <korvid_updater[.exe]> --folder <Korvid>
# A binary may need only the libraries every such system has (plus FreeType for the Linux
# plug-in, the simulator's XPLM library for the Windows one), no symbol version newer than those
# systems provide, and carries no symbol table and no debug sections (they stay in the build's
# debug/ folder); the plug-in exports exactly its five entry points; the Windows updater exports
# nothing and is a windowed program. The plug-in folder carries the two files its updater cannot
# update without: "version.json" and "updater.json", each with every key the updater reads.
set -euo pipefail

base_libraries="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 ld-linux-x86-64.so.2 libstdc++.so.6
  libgcc_s.so.1 libGL.so.1 libX11.so.6"
version_limits="GLIBC_2.34 GLIBCXX_3.4.29 CXXABI_1.3.13"
entry_points="XPluginStart XPluginStop XPluginEnable XPluginDisable XPluginReceiveMessage"
# The DLLs of every Windows installation (the C runtime is the system's msvcrt.dll); the C++
# runtime, libgcc and winpthread are linked in.
windows_libraries="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
  ws2_32.dll crypt32.dll secur32.dll bcrypt.dll normaliz.dll opengl32.dll msvcrt.dll imm32.dll
  winmm.dll shlwapi.dll dwmapi.dll iphlpapi.dll"
windows_objdump=x86_64-w64-mingw32-objdump

faults=0
fault() {
  echo "$1" >&2
  faults=$((faults + 1))
}

check_libraries() {
  local binary="$1" allowed="$2" library
  for library in $(readelf -d -W "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    if ! grep -qw -- "$library" <<<"$allowed"; then
      fault "$(basename "$binary"): needs $library, which is not allowed"
    fi
  done
}

check_symbol_versions() {
  local binary="$1" version limit
  for version in $(readelf -V -W "$binary" | sed -n 's/.*Name: \([A-Z]*_[0-9.]*\) .*/\1/p' | sort -u); do
    for limit in $version_limits; do
      if [ "${version%%_*}" = "${limit%%_*}" ] && [ "$version" != "$limit" ] &&
        [ "$(printf '%s\n%s\n' "$limit" "$version" | sort -V | tail -1)" = "$version" ]; then
        fault "$(basename "$binary"): needs symbol version $version, newer than $limit"
      fi
    done
  done
}

# check_exported <binary> <allowed> <exported symbol>...: each symbol is allowed; with an allowed
# list, each of its names is exported.
check_exported() {
  local binary="$1" allowed="$2" symbol
  shift 2
  for symbol in "$@"; do
    if ! grep -qw -- "$symbol" <<<"$allowed"; then
      fault "$(basename "$binary"): exports $symbol, which is not allowed"
    fi
  done
  for symbol in $allowed; do
    if ! grep -qw -- "$symbol" <<<"$*"; then
      fault "$(basename "$binary"): does not export $symbol"
    fi
  done
}

check_exports() {
  check_exported "$1" "$entry_points" $(readelf --dyn-syms -W "$1" |
    awk 'NR > 3 && $7 != "UND" && $5 != "LOCAL" { sub(/@.*/, "", $8); print $8 }')
}

# A shipped binary keeps only what loading it needs (its dynamic symbols, its exports): the symbol
# table and the debug information go beside the build.
check_stripped() {
  local sections symbol_table
  if is_pe "$1"; then
    sections="$("$windows_objdump" -h "$1")"
    # The COFF symbol table is not a section: the file header says whether there is one.
    symbol_table="$("$windows_objdump" -f "$1" | grep -w HAS_SYMS || true)"
  else
    sections="$(readelf -S -W "$1")"
    symbol_table="$(grep -w '\.symtab' <<<"$sections" || true)"
  fi
  if [ -n "$symbol_table" ]; then
    fault "$(basename "$1"): carries a symbol table"
  fi
  if grep -q '[[:space:]]\.debug_' <<<"$sections"; then
    fault "$(basename "$1"): carries debug sections"
  fi
}

# The debug file beside the build still belongs to its binary: the entry point's address resolves
# there to its function and source line, as the offsets of a crash trace do.
check_debug_file() {
  local binary="$1" debug="$2" address addr2line=addr2line resolved
  if is_pe "$binary"; then
    local exports base index
    exports="$("$windows_objdump" -p "$binary")"
    base="$(sed -n 's/^ImageBase[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$exports")"
    index="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *\([0-9]*\)\] XPluginStart$/\1/p' <<<"$exports")"
    address="$(sed -n "s/^[[:space:]]*\[ *$index\] +base\[ *[0-9]*\] \([0-9a-f]*\) Export RVA$/\1/p" <<<"$exports")"
    address="$(printf '0x%x' $((0x$base + 0x$address)))"
    addr2line=x86_64-w64-mingw32-addr2line
  else
    address="0x$(readelf --dyn-syms -W "$binary" | awk '$8 == "XPluginStart" { print $2 }')"
  fi
  resolved="$("$addr2line" -f -e "$debug" "$address" 2>&1 || true)"
  if ! grep -qx XPluginStart <<<"$resolved" || ! grep -q 'Plugin\.cpp:[0-9]' <<<"$resolved"; then
    fault "$(basename "$binary"): $debug does not resolve XPluginStart ($address) to its line: $resolved"
  fi
}

is_pe() {
  [ "$(head -c 2 "$1")" = MZ ]
}

# Windows matches DLL names without regard to case.
check_pe_libraries() {
  local binary="$1" allowed="${2,,}" library
  for library in $("$windows_objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p'); do
    if ! grep -qw -- "${library,,}" <<<"$allowed"; then
      fault "$(basename "$binary"): imports $library, which is not allowed"
    fi
  done
}

# The names of the export table, between its "[Ordinal/Name Pointer] Table" line and the next
# blank line.
check_pe_exports() {
  check_exported "$1" "$2" $("$windows_objdump" -p "$1" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p')
}

check_pe_windowed() {
  # Read whole first: grep -q would end objdump early, which pipefail counts as a failure.
  if ! grep -q '^Subsystem.*(Windows GUI)' <<<"$("$windows_objdump" -p "$1")"; then
    fault "$(basename "$1"): not a windowed program"
  fi
}

# check_folder_file <folder> <file> <key>...
check_folder_file() {
  local file="$1/$2" key
  shift 2
  if [ ! -f "$file" ]; then
    fault "$file: missing, without it the updater cannot update the folder"
    return
  fi
  for key in "$@"; do
    if ! grep -q "\"$key\"[[:space:]]*:" "$file"; then
      fault "$file: has no \"$key\""
    fi
  done
}

check_folder() {
  check_folder_file "$1" version.json version major minor revision buildNumber
  check_folder_file "$1" updater.json updateInfoLink versionsInfoLink
}

plugin=""
plugin_debug=""
updater=""
folder=""
while [ $# -gt 0 ]; do
  case "$1" in
    --plugin) plugin="$2"; shift 2 ;;
    --plugin-debug) plugin_debug="$2"; shift 2 ;;
    --updater) updater="$2"; shift 2 ;;
    --folder) folder="$2"; shift 2 ;;
    *) echo "usage: check_deliverables.sh [--plugin <file> [--plugin-debug <its debug file>]] [--updater <file>]" \
      "[--folder <plug-in folder>]" >&2; exit 2 ;;
  esac
done

# check <binary> <allowed libraries> <whether it is the plug-in>
check() {
  if [ ! -f "$1" ]; then
    fault "$1: missing"
    return
  fi
  check_stripped "$1"
  if is_pe "$1"; then
    check_pe "$1" "$3"
    return
  fi
  check_libraries "$1" "$2"
  check_symbol_versions "$1"
  if [ "$3" = plugin ]; then check_exports "$1"; fi
}

check_pe() {
  if [ "$2" = plugin ]; then
    check_pe_libraries "$1" "$windows_libraries XPLM_64.dll"
    check_pe_exports "$1" "$entry_points"
  else
    check_pe_libraries "$1" "$windows_libraries"
    check_pe_exports "$1" ""
    check_pe_windowed "$1"
  fi
}

if [ -n "$plugin" ]; then check "$plugin" "$base_libraries libfreetype.so.6" plugin; fi
if [ -n "$plugin_debug" ]; then check_debug_file "$plugin" "$plugin_debug"; fi
if [ -n "$updater" ]; then check "$updater" "$base_libraries" updater; fi
if [ -n "$folder" ]; then check_folder "$folder"; fi

if [ "$faults" -ne 0 ]; then
  echo "check_deliverables.sh: $faults fault(s)" >&2
  exit 1
fi
echo "check_deliverables.sh: ${plugin:+$(basename "$plugin") }${updater:+$(basename "$updater") }load on every current desktop system${folder:+; $folder holds its version and updater settings}"
