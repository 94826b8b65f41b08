#!/usr/bin/env bash
# Builds the Linux program and starts the local product "nakro" with the sample application:
# its setup console first, then the application, in Chromium's app mode.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target nakro
export QUORVIN_UYGULAMA="$PWD/uygulama"
exec build/linux/nakro "$@"
