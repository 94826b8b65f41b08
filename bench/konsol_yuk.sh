#!/usr/bin/env bash
# Load test of the console server (bench/konsol_yuk.cpp, built with the tests as testler/konsol_yuk).
#   bash bench/konsol_yuk.sh [linux|windows] [clients] [calls]
# linux:   in one process, an unknown operation and "servis-cikis" against the bare reference
#          server and the machine's durable-write rate; then the console under a 1,024-descriptor
#          limit while another process holds 1,020 connections that never read.
# windows: the same two runs with client and server inside Wine, then a native Linux client
#          against the console of the Windows build under Wine (a client inside Wine caps both).
set -euo pipefail
cd "$(dirname "$0")/.."
hedef=${1:-linux}
istemci=${2:-32}
cagri=${3:-20000}
gecici=$(mktemp -d)
sunucu_pid=""
temizle() {
  exec 3>&- 2>/dev/null || true
  [ -n "$sunucu_pid" ] && kill "$sunucu_pid" 2>/dev/null || true
  rm -rf "$gecici"
}
trap temizle EXIT

cmake --build --preset linux --target konsol_yuk >/dev/null
yerli=build/linux/testler/konsol_yuk

# Starts "konsol_yuk sunucu" with the given command in front; sets port and jeton.
sunucuAc() {
  mkfifo "$gecici/girdi"
  "$@" sunucu <"$gecici/girdi" >"$gecici/adres" &
  sunucu_pid=$!
  exec 3>"$gecici/girdi"  # the console runs while this stays open
  for _ in $(seq 300); do [ -s "$gecici/adres" ] && break; sleep 0.1; done
  read -r port jeton <"$gecici/adres"
  jeton=${jeton%$'\r'}  # a Windows program ends its lines with CR LF
}
sunucuKapat() {
  exec 3>&-
  wait "$sunucu_pid" 2>/dev/null || true
  sunucu_pid=""
  rm -f "$gecici/girdi" "$gecici/adres"
}

if [ "$hedef" = windows ]; then
  cmake --build --preset windows --target konsol_yuk >/dev/null
  export WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  pencere=build/windows/testler/konsol_yuk.exe
  echo "== istemci ve sunucu Wine içinde"
  wine "$pencere" "$istemci" "$cagri" yok-islem
  echo
  wine "$pencere" "$istemci" "$cagri" servis-cikis
  echo
  echo "== Linux istemcisi, Wine altındaki Windows konsoluna karşı"
  sunucuAc wine "$pencere"
  "$yerli" istemci "$port" "$jeton" "$istemci" "$cagri" yok-islem
  echo
  "$yerli" istemci "$port" "$jeton" "$istemci" "$cagri" servis-cikis
  sunucuKapat
  exit 0
fi

"$yerli" "$istemci" "$cagri" yok-islem
echo
"$yerli" "$istemci" "$cagri" servis-cikis
echo
echo "== 1 024 tanıtıcı sınırında, okumayan 1 020 bağlantı varken"
sunucuAc bash -c 'ulimit -n 1024 && exec "$0" "$@"' "$yerli"
(ulimit -n 4096 && "$yerli" tutunma "$port" "$jeton" 1020 100)
sunucuKapat
