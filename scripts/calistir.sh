#!/usr/bin/env bash
# Builds the Linux program and starts the local product "nakro" with the sample application:
# its setup console first, then the application, in the shell's own window (WebKitGTK).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target nakro
export QUORVIN_UYGULAMA="$PWD/uygulama"
# The maker's API service is not reached from the demo: a closed loopback port stands for it
# (the update check then says it cannot reach the service). Set QUORVIN_SUNUCU to use another.
export QUORVIN_SUNUCU="${QUORVIN_SUNUCU:-http://127.0.0.1:9}"
exec build/linux/nakro "$@"
