#!/usr/bin/env bash
# Page bridge speed: in-process dispatch of "surum" (bench/kopru_dagitim.cpp, against the built
# rooms) and a burst of 10,000 requests from a page in headless Chromium (bench/kopru_patlama.mjs).
#   bash bench/kopru_olcum.sh [linux|windows|sayfa|hepsi]   (default hepsi: linux and sayfa)
set -euo pipefail
cd "$(dirname "$0")/.."
ne=${1:-hepsi}
mkdir -p build/bench

if [ "$ne" = linux ] || [ "$ne" = hepsi ]; then
  cmake --build --preset linux --target quorvin_bridge kopru_vekil_sunucu >/dev/null
  g++ -std=c++23 -O2 -I src bench/kopru_dagitim.cpp build/linux/libquorvin_bridge.a build/linux/libquorvin_core.a \
    build/linux/libquorvin_kaynaklar.a -lcurl -lssl -lcrypto -lz -lutil -ldl -pthread -o build/bench/kopru_dagitim
  echo "== Linux"
  QUORVIN_VERI=$(mktemp -d) build/bench/kopru_dagitim
fi
if [ "$ne" = windows ]; then
  cmake --build --preset windows --target quorvin_bridge >/dev/null
  x86_64-w64-mingw32-g++-posix -std=c++23 -O2 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
    -D_WIN32_WINNT=0x0A00 -I src -I build/windows/disaridan bench/kopru_dagitim.cpp build/windows/libquorvin_bridge.a \
    build/windows/libquorvin_core.a build/windows/libquorvin_kaynaklar.a /usr/x86_64-w64-mingw32/lib/libz.a \
    -lws2_32 -lwinhttp -lbcrypt -lwintrust -lcrypt32 -lshlwapi -lshell32 -luuid -static -o build/bench/kopru_dagitim.exe
  export WINEDEBUG=-all
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  echo "== Windows (Wine)"
  wine build/bench/kopru_dagitim.exe 100000 5 100
fi
if [ "$ne" = sayfa ] || [ "$ne" = hepsi ]; then
  echo "== Chromium burst"
  QUORVIN_BUILD_KLASORU="$PWD/build/linux" node bench/kopru_patlama.mjs
fi
