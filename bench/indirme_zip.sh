#!/usr/bin/env bash
# Download + verify against a bare `curl -o`, ZIP unpacking against `bsdtar -xf`, in one run
# (bench/indirme_zip.cpp, the target indirme_zip of the Linux build; build it first).
#   bash bench/indirme_zip.sh              TEKRAR=9 rounds, BOYUT_MIB=100, OLCEKLER="1 3"
#   TEKRAR=1 BOYUT_MIB=2 OLCEKLER=0 bash bench/indirme_zip.sh   (scale 0: a tenth of scale 1)
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVIN_BUILD_KLASORU:-$kok/build/linux}"
olcum="$build/testler/indirme_zip"
[ -x "$olcum" ] || { echo "önce derleyin: $olcum yok" >&2; exit 1; }
olcekler="${OLCEKLER:-1 3}"
exec "$olcum" "${TEKRAR:-9}" "${BOYUT_MIB:-100}" "${olcekler// /,}"
