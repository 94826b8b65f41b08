#!/usr/bin/env bash
# Page bridge speed: in-process dispatch of "surum" (bench/kopru_dagitim.cpp, the target
# kopru_dagitim) and a burst of 10,000 requests from a page in headless Chromium (bench/kopru_patlama.mjs).
#   bash bench/kopru_olcum.sh [linux|windows|sayfa|hepsi]   (default hepsi: linux and sayfa)
#   ADET=calls TUR=runs of the in-process part (default 100000 and 5)
set -euo pipefail
cd "$(dirname "$0")/.."
ne=${1:-hepsi}
if [ "$ne" = linux ] || [ "$ne" = hepsi ]; then
  cmake --build --preset linux --target kopru_dagitim kopru_vekil_sunucu >/dev/null
  echo "== Linux"
  QUORVIN_VERI=$(mktemp -d) build/linux/testler/kopru_dagitim "${ADET:-100000}" "${TUR:-5}"
fi
if [ "$ne" = windows ]; then
  cmake --build --preset windows --target kopru_dagitim >/dev/null
  export WINEDEBUG=-all
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  echo "== Windows (Wine)"
  wine build/windows/testler/kopru_dagitim.exe 100000 5 100
fi
if [ "$ne" = sayfa ] || [ "$ne" = hepsi ]; then
  echo "== Chromium burst"
  QUORVIN_BUILD_KLASORU="$PWD/build/linux" node bench/kopru_patlama.mjs
fi
