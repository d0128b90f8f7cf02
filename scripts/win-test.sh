#!/usr/bin/env bash
# Runs the Windows tree's tests under wine: scripts/win-test.sh [DIR] [ctest options...]
# (DIR defaults to build/win). One wineserver serves the whole run in the
# tree's own scratch prefix, so that each test program does not pay for
# starting one; it is ended (and waited for) however the run ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$root/build/win}" && pwd)
shift || true
export WINEPREFIX=$dir/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"
export WINEARCH=win64

stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap stop_wine EXIT
mkdir -p "$WINEPREFIX"
# Output to files, never to a pipe: wine's services keep their inherited
# descriptors open long after the program ends.
wineserver -p60 >"$dir/wineserver.log" 2>&1
wine wineboot >"$dir/wineboot.log" 2>&1
ctest --test-dir "$dir" --output-on-failure "$@"
