#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, running and testing.
set -euo pipefail
cd "$(dirname "$0")/.."

paketler=(
  cmake ninja-build g++ python3 pkg-config git ca-certificates
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev zlib1g-dev googletest
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth xdotool openbox icoutils
  php-cli php-sqlite3 chromium curl unzip
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev dbus dbus-x11 libglib2.0-bin iproute2 x11-utils
  socat libarchive-tools wmctrl openssl clang-format
  cups-daemon cups-client
)
eksik=()
# Node.js may come from another source than Debian (with npm inside); only add Debian's when missing.
command -v node >/dev/null 2>&1 || paketler+=(nodejs)
command -v npm >/dev/null 2>&1 || paketler+=(npm)
for p in "${paketler[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || eksik+=("$p")
done
if [ ${#eksik[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "kuruluyor: ${eksik[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${eksik[@]}" >/dev/null
fi

# Page tests drive Debian's Chromium through playwright-core (no browser download).
if [ -f tests/sayfa/package.json ] && [ ! -d tests/sayfa/node_modules ]; then
  (cd tests/sayfa && npm ci --no-audit --no-fund --loglevel=error)
fi
