#!/usr/bin/env bash
# Maps a Wine COM port to a pseudo-terminal, in a Wine prefix of this test's own (the mapping
# must not reach other suites), and runs the Windows serial tests against it. The terminal's
# other side is a loopback TCP socket (socat), through which the Windows test writes and reads.
set -euo pipefail
exe="$QUORVIN_TEST_KLASORU/test_bridge.exe"
kaynak="${WINEPREFIX:-$HOME/.wine}"
[ -d "$kaynak" ] || { echo "Wine öneki yok: $kaynak"; exit 1; }
gecici=$(mktemp -d)
socat_pid=
temizle() {
  [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null || true
  WINEPREFIX="$gecici/onek" wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$gecici"
}
trap temizle EXIT

# Copying the prefix is much faster than making one. Other suites write their temporary
# folders into it meanwhile; those are left out.
mkdir "$gecici/onek"
tar -C "$kaynak" --exclude='./drive_c/users/*/Temp/*' --warning=none --ignore-failed-read -cf - . |
  tar -C "$gecici/onek" -xf - || true
[ -f "$gecici/onek/system.reg" ] || { echo "Wine öneki kopyalanamadı"; exit 1; }
export WINEPREFIX="$gecici/onek" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
socat pty,raw,echo=0,link="$gecici/com" "tcp-listen:$port,bind=127.0.0.1" </dev/null >/dev/null 2>&1 &
socat_pid=$!
for _ in $(seq 100); do [ -L "$gecici/com" ] && break; sleep 0.05; done
pts=$(readlink "$gecici/com")

# Services started detached from every pipe (see scripts/testler.sh), then the mapping, which
# Wine reads when its server starts again.
wineserver -p </dev/null >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$pts" /f </dev/null >/dev/null 2>&1
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

QUORVIN_WINE_COM=com7 QUORVIN_WINE_TCP=$port \
  wine "$exe" --gtest_filter='SeriWine.*:WinSeri.*' --gtest_brief=0 </dev/null 2>&1 | tee "$gecici/cikti"
grep -q '^\[  PASSED  \] 5 tests' "$gecici/cikti"
