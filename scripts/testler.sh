#!/usr/bin/env bash
# Sets up the machine, builds every preset and runs every test suite.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh || exit 1

jobs=$(nproc)
sonuc=0
basla=$(date +%s)

derle() {
  # The tests are built here even where scripts/calistir.sh configured the tree without them.
  cmake --preset "$1" -DQUORVIN_TESTLER=ON >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

# A display for the tests that open windows.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:97
  sleep 1
fi

# Wine: services started once, detached from every pipe, and no window-manager stalls.
export WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
wine_hazirla() {
  # A fresh machine makes its Wine prefix here (10-20 s); without a display no dialog can wait.
  # Its session is then ended: a desktop process started without a display would stay with the
  # server and every window a test opens later would fail ("no driver could be loaded").
  if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
    env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wineboot -i </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1
    timeout 60 wineserver -w </dev/null >/dev/null 2>&1
  fi
  wineserver -p </dev/null >/dev/null 2>&1
  timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1
  timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
}

calistir() {
  local ad=$1; shift
  echo "== $ad"
  if ! "$@"; then
    echo "!! $ad başarısız"
    sonuc=1
  fi
}

# The C++ sources keep .clang-format; a drift fails the run (nothing is rewritten here).
bicim_denetle() {
  find src tests -name node_modules -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
}
calistir "biçim denetimi" bicim_denetle

# Both builds first: the Linux suite also checks the resources of the Windows executables.
calistir "derleme linux" derle linux
calistir "derleme windows" derle windows
wine_hazirla
calistir "testler linux" ctest --preset linux -j "$jobs"
calistir "testler windows" ctest --preset windows -j "$jobs"
# Every benchmark script once with small figures (the programs and fuzz targets are ctest tests).
calistir "ölçümler (kısa)" bash bench/hizli.sh
calistir "derleme linux-asan" derle linux-asan
calistir "testler linux-asan" ctest --preset linux-asan -j "$jobs" -LE uctan
# The real window's scenarios once under the sanitizers: the product executables with WebKitGTK.
calistir "gerçek pencere linux-asan" ctest --preset linux-asan -j "$jobs" -L uctan -R '^suruculer\.PencereUctanTest\.'
# Data races: the test executables of the rooms below the window only (the preset's filter).
calistir "derleme linux-tsan" derle linux-tsan
calistir "testler linux-tsan" ctest --preset linux-tsan -j "$jobs"

if [ -d tests/sayfa/node_modules ]; then
  calistir "sayfa testleri" env QUORVIN_BUILD_KLASORU="$PWD/build/linux" node --test tests/sayfa/
  # The bridge's page cases once more against the Windows build's dispatcher, under Wine.
  calistir "sayfa testleri (köprü, windows)" env QUORVIN_BUILD_KLASORU="$PWD/build/windows" node --test tests/sayfa/kopru.test.mjs
fi

echo "süre: $(( $(date +%s) - basla )) s"
exit $sonuc
