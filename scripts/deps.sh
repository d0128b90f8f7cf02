#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  libwxgtk3.2-dev libssl-dev openssl libcurl4-openssl-dev libcups2-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip cups cups-bsd cups-client libnss3-tools
  python3 python3-websockets curl procps locales
  xdg-utils file libx11-dev
  clang-14 libclang-rt-14-dev
  chromium fonts-dejavu-core nodejs
  libayatana-appindicator3-dev wx3.2-i18n
  dbus-daemon python3-dbus python3-gi gir1.2-glib-2.0 trayer imagemagick ghostscript dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm comes with some nodejs builds and as its own package with Debian's.
if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
fi
# The browser tests' driver (no browser download: they use Debian's chromium).
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -d "$root/web/node_modules/playwright-core" ]; then
  (cd "$root/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
