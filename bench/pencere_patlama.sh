#!/usr/bin/env bash
# The page bridge's burst in the Windows window (stand-in loader, under Wine): 10,000 requests at
# once until every reply reached ExecuteScript, beside a bridge that answers on the UI thread.
#   bash bench/pencere_patlama.sh [requests] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset windows --target pencere_patlama >/dev/null
export WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
veri=$(mktemp -d)
trap 'rm -rf "$veri"' EXIT
QUORVIN_VERI="$veri" wine build/windows/testler/pencere_patlama.exe "${1:-10000}" "${2:-5}"
