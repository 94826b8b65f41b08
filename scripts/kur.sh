#!/usr/bin/env bash
# Installs the Debian packages a fresh Debian 12 machine lacks. Every package list is here.
#   kur.sh            what building, running and testing need (scripts/testler.sh)
#   kur.sh --calisma  only what building and running the Linux program needs (scripts/calistir.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# Build tools, the program's libraries (GTK 3, WebKitGTK 4.1, curl, OpenSSL, zlib, JSON), the CA
# certificates its HTTPS calls to the maker's service verify against, and PHP with SQLite for the
# local products.
calisma_paketleri=(
  cmake ninja-build g++ python3 pkg-config ca-certificates
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  php-cli php-sqlite3
)
# The test toolchain: GoogleTest, the Windows cross build and Wine, the test desktops, Chromium
# for the page tests, the installer and package tools, the format check, a print server for the
# printing tests.
test_paketleri=(
  git googletest
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth xdotool openbox icoutils
  chromium curl unzip
  libayatana-appindicator3-dev libnotify-dev dbus dbus-x11 libglib2.0-bin iproute2 x11-utils
  socat libarchive-tools wmctrl openssl clang-format
  nsis dpkg-dev desktop-file-utils
  cups-daemon cups-client
  # references of the benchmarks (bench/): a load generator, an HTTP library the console is set beside
  wrk libcpp-httplib-dev
)

paketler=("${calisma_paketleri[@]}")
testler=1
if [ "${1:-}" = "--calisma" ]; then
  testler=0
else
  paketler+=("${test_paketleri[@]}")
  # Node.js may come from another source than Debian (with npm inside); only add Debian's when missing.
  command -v node >/dev/null 2>&1 || paketler+=(nodejs)
  command -v npm >/dev/null 2>&1 || paketler+=(npm)
fi
eksik=()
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
if [ $testler = 1 ] && [ -f tests/sayfa/package.json ] && [ ! -d tests/sayfa/node_modules ]; then
  (cd tests/sayfa && npm ci --no-audit --no-fund --loglevel=error)
fi
