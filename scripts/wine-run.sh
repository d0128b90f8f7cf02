#!/usr/bin/env bash
# Runs one Windows program under wine, headless: scripts/wine-run.sh PROGRAM.exe [ARGS...]
# The prefix is a scratch folder (WINEPREFIX, default /tmp/quorix-wine-$UID),
# created on first use; wine's own messages are off and its debugger is
# disabled, so that a crash ends the program with a non-zero status instead
# of waiting in the debugger. Start one wineserver for a series of runs
# (scripts/win-test.sh does) or each run pays for starting one.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-/tmp/quorix-wine-$(id -u)}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d"
export WINEARCH=win64
exec wine "$@"
