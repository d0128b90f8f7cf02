#!/usr/bin/env bash
# Installs what is missing, builds the agent and starts it (under Xvfb when no
# display is available). Extra arguments go to the agent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/default"
agent="$root/build/default/src/quorix-linux"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "$agent" "$@"
fi
exec "$agent" "$@"
