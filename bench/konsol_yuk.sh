#!/usr/bin/env bash
# Load test of the console server: builds bench/konsol_yuk.cpp against the built library and runs
# it (32 clients, 20,000 calls of an unknown operation, then of "servis-cikis").
#   bash bench/konsol_yuk.sh [linux|windows] [clients] [calls]
set -euo pipefail
cd "$(dirname "$0")/.."
hedef=${1:-linux}
istemci=${2:-32}
cagri=${3:-20000}
mkdir -p build/bench

if [ "$hedef" = windows ]; then
  cmake --build --preset windows --target quorvin >/dev/null
  x86_64-w64-mingw32-g++-posix -std=c++23 -O2 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
    -D_WIN32_WINNT=0x0A00 -I src -I build/windows/disaridan bench/konsol_yuk.cpp build/windows/libquorvin.a \
    /usr/x86_64-w64-mingw32/lib/libz.a -lws2_32 -lwinhttp -lbcrypt -lwintrust -lcrypt32 -lshlwapi -lshell32 -luuid \
    -static -o build/bench/konsol_yuk.exe
  export WINEDEBUG=-all
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  calistir() { wine build/bench/konsol_yuk.exe "$@"; }
else
  cmake --build --preset linux --target quorvin >/dev/null
  g++ -std=c++23 -O2 -I src bench/konsol_yuk.cpp build/linux/libquorvin.a \
    -lcurl -lssl -lcrypto -lz -lutil -ldl -pthread -o build/bench/konsol_yuk
  calistir() { build/bench/konsol_yuk "$@"; }
fi

calistir "$istemci" "$cagri" yok-islem
echo
calistir "$istemci" "$cagri" servis-cikis
