#!/usr/bin/env bash
# Serial throughput and latency: builds bench/seri_hiz.cpp against the built rooms and runs it
# (Linux build, as root: the pseudo-terminal is linked under /dev like a USB converter).
#   bash bench/seri_hiz.sh [MiB] [latency samples] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-64}
ornek=${2:-2000}
tekrar=${3:-3}
mkdir -p build/bench
cmake --build --preset linux --target quorvin_bridge >/dev/null
g++ -std=c++23 -O2 -I src bench/seri_hiz.cpp build/linux/libquorvin_bridge.a build/linux/libquorvin_kaynaklar.a \
  build/linux/libquorvin_core.a -lcurl -lssl -lcrypto -lz -lutil -ldl -pthread -o build/bench/seri_hiz
for i in $(seq "$tekrar"); do
  echo "== çalıştırma $i"
  build/bench/seri_hiz "$mib" "$ornek"
done
