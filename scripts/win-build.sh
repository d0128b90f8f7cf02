#!/usr/bin/env bash
# Configures and builds the Windows tree against the cross-built libraries
# of scripts/win-deps.sh (which must have run): scripts/win-build.sh [DIR] [cmake options...]
# DIR defaults to build/win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/win}
shift || true
prefixes=$("$root/scripts/win-deps.sh" --prefixes | paste -sd';')
for prefix in ${prefixes//;/ }; do
  [ -f "$prefix/.complete" ] || { echo "win-build: $prefix is missing: run scripts/win-deps.sh" >&2; exit 1; }
done
# The program quorix-win.exe, its libraries and the tests run under wine
# (-DQUORIX_BUILD_APP=OFF leaves the program out).
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DQUORIX_WIN_PREFIXES="$prefixes" \
  -DQUORIX_BUILD_APP=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
