#!/usr/bin/env bash
# "gunlukler" on a long log without line feeds (bench/gunluk_kuyruk.cpp against the built rooms).
#   bash bench/gunluk_kuyruk.sh [MiB=512]
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-512}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --build --preset linux --target quorvin_console >/dev/null
mkdir -p build/bench
B=build/linux
g++ -std=c++23 -O2 -I src bench/gunluk_kuyruk.cpp $B/libquorvin_console.a $B/libquorvin_server.a $B/libquorvin_window.a \
  $B/libquorvin_bridge.a $B/libquorvin_kaynaklar.a $B/libquorvin_core.a $(pkg-config --libs webkit2gtk-4.1) -lcrypto -lz \
  -lutil -ldl -pthread -o build/bench/gunluk_kuyruk
head -c $((mib << 20)) /dev/zero | tr '\0' 'x' >"$tmp/uzun.log"
echo "a log of $mib MiB without line feeds ($(nproc) cores):"
build/bench/gunluk_kuyruk "$tmp/uzun.log"
