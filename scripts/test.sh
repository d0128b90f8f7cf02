#!/usr/bin/env bash
# Installs what is missing, builds the normal, ASan+UBSan and TSan trees, starts
# what the tests need (Xvfb) and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Each stage's heading says how long the run has taken so far.
stage() { printf '== [%dm%02ds] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }
"$root/scripts/deps.sh"

stage "format check"
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

stage "build: default"
"$root/scripts/build.sh" build/default -DQUORIX_BUILD_BENCH=ON
stage "build: asan+ubsan"
"$root/scripts/build.sh" build/asan -DQUORIX_SANITIZE=address -DQUORIX_BUILD_APP=OFF
stage "build: tsan"
"$root/scripts/build.sh" build/tsan -DQUORIX_SANITIZE=thread -DQUORIX_BUILD_APP=OFF

# A private X server for the GUI tests, unless one is already there.
xvfb_pid=""
installed=""
cleanup() {
  [ -n "$installed" ] && dpkg -r quorix >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
    break
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"

# Screenshots of the GUI tests (About box, tray menu, Italian question).
export QUORIX_ARTIFACTS="$root/build/default/artifacts"
mkdir -p "$QUORIX_ARTIFACTS"


# The printing tests need a private print scheduler: each tree's ctest run
# starts its own through the "cups" fixture (scripts/cups-test-server.sh).
stage "tests: default"
ctest --test-dir build/default -j2 --output-on-failure

stage "package: build, install, run with the exit option, remove"
(cd build/default && cpack -G DEB >/dev/null)
deb=$(ls build/default/quorix_*.deb)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" dpkg -i "$deb" >/dev/null
installed=yes
scratch=$(mktemp -d)
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" QUORIX_INSTCERT=N /usr/bin/quorix-linux --autostart-on --exit
grep -qx 'Exec=/usr/bin/quorix-linux' "$scratch/config/autostart/quorix.desktop"
HOME="$scratch" /usr/bin/quorix-linux --exit
test -f /usr/share/applications/quorix.desktop -a -f /usr/share/icons/hicolor/64x64/apps/quorix.png
"${sudo_cmd[@]}" dpkg -r quorix >/dev/null
installed=""
rm -rf "$scratch"
! test -e /usr/bin/quorix-linux
echo "package $(basename "$deb"): installed, ran, removed"
stage "tests: asan+ubsan"
ctest --test-dir build/asan -j2 --output-on-failure -LE gui
stage "tests: tsan (threaded code)"
ctest --test-dir build/tsan -j2 --output-on-failure -L threaded

# The Windows program's libraries and tests, cross-built and run under wine.
# The libraries are cached outside the checkout (scripts/win-deps.sh): the
# first run on a machine builds them, later runs reuse them. QUORIX_WIN=0
# leaves the step out (for a quick local run of the Linux trees only).
if [ "${QUORIX_WIN:-1}" = 0 ]; then
  stage "windows: left out (QUORIX_WIN=0)"
else
  stage "windows: libraries"
  "$root/scripts/win-deps.sh"
  stage "windows: build"
  "$root/scripts/win-build.sh" build/win
  stage "windows: tests under wine"
  "$root/scripts/win-test.sh" build/win -j2
fi
stage "done: every stage passed"
