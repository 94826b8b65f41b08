#!/usr/bin/env bash
# "gunlukler" on a long log without line feeds (bench/gunluk_kuyruk.cpp, the target gunluk_kuyruk).
#   bash bench/gunluk_kuyruk.sh [MiB=512] [runs=7]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset linux --target gunluk_kuyruk >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "$(nproc) cores"
QUORVIN_VERI="$tmp" build/linux/testler/gunluk_kuyruk "${1:-512}" "${2:-7}"
