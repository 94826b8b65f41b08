#!/usr/bin/env bash
# Sets up only what the run needs, builds the four Linux products and starts the local product
# "nakro" with the sample application: its setup console first, then the application, in the
# shell's own window (WebKitGTK). Arguments go to the program: "--servis" opens the service panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh --calisma
# Without GoogleTest (the test toolchain) the tests are left out of the build.
testler=OFF
[ -f /usr/src/googletest/CMakeLists.txt ] && testler=ON
cmake --preset linux -DQUORVIN_TESTLER=$testler >/dev/null
cmake --build --preset linux -j "$(nproc)" --target nakro dovel ravik lunet
export QUORVIN_UYGULAMA="${QUORVIN_UYGULAMA:-$PWD/uygulama}"
# The maker's API service is not reached from the demo: a closed loopback port stands for it
# (the update check and the service sign-in then say they cannot reach the service). Set
# QUORVIN_SUNUCU to use another.
export QUORVIN_SUNUCU="${QUORVIN_SUNUCU:-http://127.0.0.1:9}"
exec build/linux/nakro "$@"
