#!/usr/bin/env bash
# Runs a cross-built Windows program under wine; CTest's emulator for the Windows tree.
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
# PREFIX is the wine prefix of one build folder, made on first use. The program is killed after
# KORVID_WINE_TIME_LIMIT seconds (default 280), so nothing it starts can hang a test run.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENT...]" >&2
  exit 2
fi
prefix="$(realpath -m "$1")"
shift

export WINEPREFIX="$prefix" WINEARCH=win64
# Wine's own errors only (not its many fixme notes): a program that fails at once under wine,
# before printing anything, is then still explained.
export WINEDEBUG="${KORVID_WINEDEBUG:--all,err+all}"
# No .NET or HTML-engine installers: they would ask for downloads while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The software GL simhost asks for, set before wine starts so wine's GL driver gets it.
export MESA_GL_VERSION_OVERRIDE=4.6COMPAT MESA_GLSL_VERSION_OVERRIDE=460
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
time_limit="${KORVID_WINE_TIME_LIMIT:-280}"
# The build machine's trust settings stay out, so a program trusts what a Windows PC would: the
# system's store. A test that wants a trust file sets the variable inside its own process.
unset SSL_CERT_FILE SSL_CERT_DIR
# Wine's processes start with the address space laid out the same each time, where the system lets
# a user ask for it: with the kernel's randomised layout about one start in a few thousand of a
# program a Windows program starts ends at once ("failed to map the shared user data"). Children
# inherit the setting.
fixed_layout=()
if setarch -R true 2>/dev/null; then
  fixed_layout=(setarch -R)
fi

# Wine's default debugger for unhandled exceptions waits for a user; with one that does not exist
# a crashing program simply ends.
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
no_debugger='C:\windows\korvid-no-debugger.exe'

make_prefix() {
  local made="$prefix/.korvid-prefix-ready"
  [ -e "$made" ] && return
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$made" ]; then
    rm -rf "$prefix"
    timeout -k 10 300 "${fixed_layout[@]}" wine wineboot --init >/dev/null 2>&1
    timeout -k 10 60 "${fixed_layout[@]}" wine reg add "$aedebug" /v Debugger /t REG_SZ /d "$no_debugger" /f >/dev/null 2>&1
    timeout -k 10 60 "${fixed_layout[@]}" wine reg add "$aedebug" /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
    timeout -k 10 60 wineserver -w
    touch "$made"
  fi
  flock -u 9
  exec 9>&-
}

make_prefix
# One wine server for the whole run, kept for a while after the last program ends: a program that
# starts while the server of the one before is shutting down fails before it prints anything.
# Its output goes nowhere, so it never holds a pipe of CTest's open ("another server is already
# running" when a server is there).
"${fixed_layout[@]}" wineserver -p30 </dev/null >/dev/null 2>&1 || true
# The program that starts a wine session hands its output to the session's own processes
# (wineserver, services, the desktop), which live until the last program of the prefix ends; on
# CTest's pipes CTest would wait for them. So the output goes through files, shown at the end.
output="$(mktemp -d)"
trap 'rm -rf "$output"' EXIT
status=0
timeout -k 10 "$time_limit" "${fixed_layout[@]}" wine "$@" >"$output/stdout" 2>"$output/stderr" || status=$?
cat "$output/stdout"
cat "$output/stderr" >&2
if [ "$status" -eq 124 ]; then
  echo "wine-run.sh: $1 killed after $time_limit s" >&2
elif [ "$status" -ne 0 ]; then
  echo "wine-run.sh: $1 ended with status $status under wine $(wine --version 2>/dev/null)" >&2
fi
exit "$status"
