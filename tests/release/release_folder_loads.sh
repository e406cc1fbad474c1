#!/usr/bin/env bash
# The release folder as a simmer installs it loads and enables in each system's simulator:
#   release_folder_loads.sh FOLDER WORK SIMHOST [RUNNER...]
# SIMHOST is simhost or simhost.exe (RUNNER, e.g. scripts/wine-run.sh PREFIX, starts it); the
# plug-in is the folder's binary for that system, copied with its folder into WORK's plug-ins
# folder as an unpacked release lies there.
set -euo pipefail
folder="$1" work="$2" simhost="$3"
shift 3
case "$simhost" in
  *.exe) binary=win_x64/Korvid.xpl drive=Z: ;;
  *) binary=lin_x64/Korvid.xpl drive= ;;
esac
rm -rf "$work"
mkdir -p "$work/root/Resources/plugins"
cp -R "$folder" "$work/root/Resources/plugins/Korvid"
"$@" "$simhost" --root "$drive$work/root" --plugin "$drive$work/root/Resources/plugins/Korvid/$binary" \
  --frames 2 --report "$drive$work/report.json"
python3 - "$work/report.json" <<'CHECK'
import json, sys
plugins = json.load(open(sys.argv[1]))["plugins"]
if len(plugins) != 1 or plugins[0].get("enableResult") != 1:
    sys.exit("the release folder's plug-in did not enable: " + json.dumps(plugins))
CHECK
