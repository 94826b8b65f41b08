#!/usr/bin/env bash
# Serial throughput and latency: builds the target seri_hiz (bench/seri_hiz.cpp) and runs it
# (Linux build, as root: the pseudo-terminal is linked under /dev like a USB converter).
#   bash bench/seri_hiz.sh [MiB] [latency samples] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-64}
ornek=${2:-2000}
tekrar=${3:-3}
cmake --build --preset linux --target seri_hiz >/dev/null
for i in $(seq "$tekrar"); do
  echo "== çalıştırma $i"
  build/linux/testler/seri_hiz "$mib" "$ornek"
done
