#!/usr/bin/env bash
# Cross-builds the libraries of the Windows program (OpenSSL, libcurl,
# wxWidgets/wxMSW, GoogleTest) for x86_64-w64-mingw32 from Debian's own source
# packages, as static libraries.
#
#   scripts/win-deps.sh             build what is missing (idempotent)
#   scripts/win-deps.sh --prefixes  print the install folders, one per line,
#                                   without building (for win-build.sh)
#
# Each library lives in its own folder of the cache
# (${QUORIX_WIN_CACHE:-$HOME/.cache/quorix-win}/<name>-<version>-<hash>),
# keyed by the Debian source version, the cross compiler's version and the
# text of the recipe below (and, for libcurl, the OpenSSL key): changing one
# recipe rebuilds only that library, and a second run returns at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUORIX_WIN_CACHE:-$HOME/.cache/quorix-win}
host=x86_64-w64-mingw32
jobs=$(nproc)

mode=build
[ "${1:-}" = "--prefixes" ] && mode=prefixes

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() {
  # Other sessions may hold the dpkg lock for a while: wait for it.
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 "$@"
}

# The cross compiler, wine and the tools that unpack source packages.
install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 wine
    dpkg-dev make perl python3 cmake ninja-build googletest libz-mingw-w64-dev)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "win-deps: installing ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# A deb-src twin of every Debian source already configured (deb822 stanzas
# and one-line entries), so that `apt-get source` finds the same versions as
# the binary packages.
enable_deb_src() {
  local target=/etc/apt/sources.list.d/quorix-deb-src.sources
  local wanted
  wanted=$(python3 - <<'EOF'
import glob, re
out = []
def debian(uris):
    return 'debian' in uris
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    if path.endswith('/quorix-deb-src.sources'):
        continue
    for stanza in re.split(r'\n\s*\n', open(path).read().strip()):
        fields = {}
        for line in stanza.splitlines():
            m = re.match(r'^([A-Za-z-]+):\s*(.*)$', line)
            if m:
                fields[m.group(1).lower()] = m.group(2)
        types = fields.get('types', '').split()
        if 'deb' not in types or 'deb-src' in types or not debian(fields.get('uris', '')):
            continue
        if fields.get('enabled', 'yes').lower() == 'no':
            continue
        lines = ['Types: deb-src', 'URIs: ' + fields['uris'], 'Suites: ' + fields.get('suites', '')]
        for key, name in (('components', 'Components'), ('signed-by', 'Signed-By')):
            if key in fields:
                lines.append(name + ': ' + fields[key])
        out.append('\n'.join(lines))
for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    try:
        text = open(path).read()
    except OSError:
        continue
    have_src = {l.split(None, 1)[1] for l in text.splitlines() if l.startswith('deb-src ')}
    for line in text.splitlines():
        if not line.startswith('deb ') or 'debian' not in line:
            continue
        rest = line.split(None, 1)[1]
        if rest in have_src:
            continue
        options = ''
        m = re.match(r'^\[([^\]]*)\]\s*(.*)$', rest)
        if m:
            options, rest = m.group(1), m.group(2)
        parts = rest.split()
        lines = ['Types: deb-src', 'URIs: ' + parts[0], 'Suites: ' + parts[1]]
        if len(parts) > 2:
            lines.append('Components: ' + ' '.join(parts[2:]))
        sb = re.search(r'signed-by=(\S+)', options)
        if sb:
            lines.append('Signed-By: ' + sb.group(1))
        out.append('\n'.join(lines))
print('\n\n'.join(out))
EOF
)
  if [ -n "$wanted" ] && { [ ! -f "$target" ] || [ "$(cat "$target")" != "$wanted" ]; }; then
    echo "win-deps: enabling deb-src in $target"
    printf '%s\n' "$wanted" | "${sudo_cmd[@]}" tee "$target" >/dev/null
    apt_get update -qq
  elif ! apt-get source --print-uris -qq openssl >/dev/null 2>&1; then
    apt_get update -qq
  fi
}

# fetch_source NAME: downloads Debian's source package NAME into the cache
# (once) and prints its .dsc. The newest version that the mirror really serves
# wins: a security update whose files are not there yet falls back to the one
# before it.
fetch_source() {
  local name=$1 dir=$cache/src/$1 version dsc
  mkdir -p "$dir"
  for version in $(apt-cache showsrc --only-source "$name" | awk '/^Version:/ { print $2 }' | sort -Vr | uniq); do
    dsc=$dir/${name}_${version#*:}.dsc
    if [ -f "$dsc" ] || (cd "$dir" && apt-get source -qq --download-only "$name=$version" >fetch.log 2>&1); then
      echo "$dsc"
      return 0
    fi
    echo "win-deps: $name $version cannot be fetched, trying an older one" >&2
  done
  echo "win-deps: no source package $name could be fetched (deb-src enabled?)" >&2
  return 1
}

# The version in a .dsc file name.
dsc_version() {
  local base
  base=$(basename "$1" .dsc)
  echo "${base#*_}"
}

compiler_version() {
  { "$host-g++-posix" --version | head -n1; dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix; } | tr '\n' ' '
}

# key NAME VERSION EXTRA... -> NAME-VERSION-HASH, the hash over the recipe
# function, the compiler and EXTRA.
key() {
  local name=$1 version=$2
  shift 2
  local hash
  hash=$({ declare -f "recipe_$name" common_flags; compiler_version; echo "$@"; } | sha256sum | cut -c1-12)
  echo "$name-${version//[:~+]/_}-$hash"
}

# unpack DSC DIR: the upstream source with Debian's patches applied.
unpack() {
  dpkg-source --no-check -x "$1" "$2" >/dev/null
}

common_flags() {
  export CC="$host-gcc-posix" CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib"
  export CFLAGS="-O2" CXXFLAGS="-O2"
}

# Each recipe runs in the unpacked source folder (or an empty one) and
# installs into $1; its logs stay in the current folder.
recipe_openssl() {
  local prefix=$1
  common_flags
  # Static libcrypto and libssl only: no tests, no engines or providers
  # loaded at run time, no programs, none of the legacy or national ciphers
  # that no browser offers. The configuration folder compiled into the
  # library is the usual Windows one, not a path of this machine.
  ./Configure mingw64 no-shared no-tests no-dso no-engine no-module no-comp no-srp \
    no-idea no-mdc2 no-rc5 no-seed no-camellia no-aria no-sm2 no-sm3 no-sm4 no-whirlpool \
    --prefix="$prefix" --libdir=lib --openssldir="C:/Program Files/Common Files/SSL" \
    >configure.log 2>&1
  make -j"$jobs" build_libs >build.log 2>&1
  make install_dev >install.log 2>&1
}

recipe_curl() {
  local prefix=$1 openssl=$2
  common_flags
  # HTTP and HTTPS only, against our OpenSSL; every optional library that is
  # not built here is off. The CMake build installs CURLConfig.cmake, whose
  # CURL::libcurl carries CURL_STATICLIB and the Windows system libraries.
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$CC" -DCMAKE_RC_COMPILER="$host-windres" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$openssl" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_MANUAL=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none >configure.log 2>&1
  cmake --build build-win -j "$jobs" >build.log 2>&1
  cmake --install build-win >install.log 2>&1
}

recipe_wx() {
  local prefix=$1 libpng=$2
  common_flags
  # The bundled image and XML libraries are not in Debian's source, so zlib
  # comes from libz-mingw-w64-dev (in the compiler's own folders) and libpng
  # from Debian's libpng1.6 source, built first into the same prefix (the
  # program loads PNG tray icons). No XML: nothing uses it.
  unpack "$libpng" libpng-src
  cmake -S libpng-src -B libpng-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$CC" -DCMAKE_RC_COMPILER="$host-windres" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
    -DZLIB_LIBRARY="/usr/$host/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$host/include" >libpng.log 2>&1
  cmake --build libpng-build -j "$jobs" >>libpng.log 2>&1
  cmake --install libpng-build >>libpng.log 2>&1
  # Static wxMSW: the base and core libraries the program uses (strings,
  # files, configuration, dialogs, clipboard, tray icon, printing, images).
  # It is the longest build of the Windows step, so it trades speed of the
  # library for speed of the build: -O1 instead of -O2 (the program spends
  # its time in its own code, OpenSSL and the system, not in wxWidgets) and
  # precompiled headers, which the cross compiler supports.
  export CFLAGS="-O1" CXXFLAGS="-O1"
  cd wx-src
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
    ./configure --host="$host" --prefix="$prefix" --with-msw --disable-shared --enable-unicode \
    --disable-debug_info --disable-optimise --enable-precomp-headers --disable-dependency-tracking \
    --with-zlib=sys --with-libpng=sys --without-expat --with-regex=builtin \
    --without-libjpeg --without-libtiff --without-liblzma --without-opengl --without-libcurl \
    --without-nanosvg --disable-svg --disable-sockets --disable-webview --disable-mediactrl \
    --disable-stc --disable-richtext --disable-xrc --disable-aui --disable-propgrid \
    --disable-ribbon --disable-html --disable-webrequest --disable-sound --disable-joystick \
    --disable-grid --disable-dataviewctrl --disable-treelist --disable-debugreport >../configure.log 2>&1
  make -j"$jobs" >../build.log 2>&1
  make install >../install.log 2>&1
}

recipe_googletest() {
  local prefix=$1
  common_flags
  cmake -S /usr/src/googletest -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF >configure.log 2>&1
  cmake --build build-win -j "$jobs" >build.log 2>&1
  cmake --install build-win >install.log 2>&1
}

# build NAME KEY DSC|- RECIPE-ARGS...: unpacks the source (into wx-src for
# wxWidgets, which builds a second one beside it) and runs the recipe into
# the cache, under a lock so that two sessions sharing the cache build it once.
build() {
  local name=$1 key=$2 dsc=$3
  shift 3
  local prefix=$cache/$key
  [ -f "$prefix/.complete" ] && return 0
  mkdir -p "$cache"
  local lock
  exec {lock}>"$cache/$key.lock"
  flock "$lock"
  if [ ! -f "$prefix/.complete" ]; then
    local work started=$SECONDS
    work=$(mktemp -d "$cache/work-$name.XXXXXX")
    echo "win-deps: building $key"
    rm -rf "$prefix"
    # In the background so that set -e holds inside (it is ignored in a
    # subshell whose status an `if` tests).
    (
      set -e
      cd "$work"
      if [ "$dsc" != "-" ]; then
        if [ "$name" = wx ]; then
          unpack "$dsc" wx-src
        else
          unpack "$dsc" src
          cd src
        fi
      fi
      "recipe_$name" "$prefix" "$@"
      # The processor time of the build (user and system, children),
      # which says more than the wall time on a shared machine.
      times >"$work/times"
    ) &
    if ! wait $!; then
      rm -rf "$prefix"
      echo "win-deps: $name failed; the last lines of its logs (in $work):" >&2
      find "$work" -maxdepth 2 -name '*.log' -exec tail -n 30 {} + >&2
      exit 1
    fi
    local took=$((SECONDS - started)) cpu
    cpu=$(tail -n1 "$work/times")
    echo "wall ${took}s, processor (user system) $cpu" >"$prefix/.build-time"
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "win-deps: $name built in ${took}s, processor $cpu ($(du -sh "$prefix" | cut -f1))"
  fi
  flock -u "$lock"
  exec {lock}>&-
}

install_packages
enable_deb_src

openssl_dsc=$(fetch_source openssl)
curl_dsc=$(fetch_source curl)
wx_dsc=$(fetch_source wxwidgets3.2)
libpng_dsc=$(fetch_source libpng1.6)
openssl_key=$(key openssl "$(dsc_version "$openssl_dsc")")
curl_key=$(key curl "$(dsc_version "$curl_dsc")" "$openssl_key")
wx_key=$(key wx "$(dsc_version "$wx_dsc")" "$(dsc_version "$libpng_dsc")" \
  "$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)")
gtest_key=$(key googletest "$(dpkg-query -W -f='${Version}' googletest)")

if [ "$mode" = prefixes ]; then
  printf '%s\n' "$cache/$openssl_key" "$cache/$curl_key" "$cache/$wx_key" "$cache/$gtest_key"
  exit 0
fi

build openssl "$openssl_key" "$openssl_dsc"
build curl "$curl_key" "$curl_dsc" "$cache/$openssl_key"
build googletest "$gtest_key" -
build wx "$wx_key" "$wx_dsc" "$libpng_dsc"
du -sh "$cache"/*-*/ 2>/dev/null | grep -v '/work-\|/src/' || true
