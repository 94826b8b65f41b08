#!/usr/bin/env bash
# Load test of the console server (bench/konsol_yuk.cpp, built with the tests as testler/konsol_yuk).
#   bash bench/konsol_yuk.sh [linux|windows] [clients] [calls]
#   WRK_SURE=seconds of each wrk run (5) WRK_TUR=rounds (5) WRK_IS=wrk's threads (8)
# linux:   in one process, an unknown operation and "servis-cikis" against the reference (cpp-httplib
#          making the same checks where installed) and the machine's durable-write rate; then wrk
#          with 32 connections against the console and the reference in turns, for an unknown
#          operation and "bilgi"; then the console under a 1,024-descriptor limit while another
#          process holds 1,020 connections that never read.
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
# wrk against the console and the reference, in turns (the order changes every round).
wrkTur=${WRK_TUR:-5}
wrkSure=${WRK_SURE:-5}
# Eight client threads for the 32 connections: with four, wrk's own threads were the ceiling of the
# console's rate (about 250,000 calls/s here) while the reference's rate did not change with them.
wrkIs=${WRK_IS:-8}
wrkOlc() { # port path -> "requests/s non2xx"
  local cikti
  cikti=$(wrk -t"$wrkIs" -c32 -d"${wrkSure}s" -s "$gecici/istek.lua" "http://127.0.0.1:$1/$2")
  local hiz hata
  hiz=$(awk '/^Requests\/sec:/ {print $2}' <<<"$cikti")
  hata=$(awk '/Non-2xx or 3xx responses:/ {print $5} /Socket errors:/ {print "soket"}' <<<"$cikti" | head -1)
  echo "$hiz ${hata:-0}"
}
if command -v wrk >/dev/null; then
  for islem in yok-islem bilgi; do
    echo "== wrk, 32 bağlantı, $wrkIs iş parçacığı, ${wrkSure} s × $wrkTur tur: \"$islem\" ($(nproc) çekirdek)"
    mkfifo "$gecici/girdi"
    "$yerli" ikili "$islem" <"$gecici/girdi" >"$gecici/adres" 2>"$gecici/kiyas-adi" &
    sunucu_pid=$!
    exec 3>"$gecici/girdi"
    for _ in $(seq 300); do [ -s "$gecici/adres" ] && break; sleep 0.1; done
    read -r port kport jeton <"$gecici/adres"
    cat "$gecici/kiyas-adi"
    cat >"$gecici/istek.lua" <<LUA
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["X-Jeton"] = "$jeton"
LUA
    : >"$gecici/oranlar"
    for t in $(seq "$wrkTur"); do
      if [ $((t % 2)) = 1 ]; then
        read -r k kh < <(wrkOlc "$port" "$islem"); read -r r rh < <(wrkOlc "$kport" "$islem")
      else
        read -r r rh < <(wrkOlc "$kport" "$islem"); read -r k kh < <(wrkOlc "$port" "$islem")
      fi
      echo "tur $t: konsol $k istek/s (2xx dışı $kh), kıyas $r istek/s (2xx dışı $rh)"
      [ "$kh" = 0 ] && [ "$rh" = 0 ] || { echo "sonuç: HATA (2xx dışı yanıt)"; exit 1; }
      echo "$k $r" >>"$gecici/oranlar"
    done
    awk '{ o[NR] = $1 / $2; k[NR] = $1; r[NR] = $2 }
      function orta(a, n,  i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int((n + 1) / 2)] }
      END { n = NR; mk = orta(k, n); mr = orta(r, n); mo = orta(o, n)
        printf "konsol istek/s ortanca %.0f (%.0f-%.0f), kıyas %.0f (%.0f-%.0f)\n", mk, k[1], k[n], mr, r[1], r[n]
        printf "oran (konsol / kıyas): en az %.2f, ortanca %.2f, en çok %.2f\n", o[1], mo, o[n] }' "$gecici/oranlar"
    sunucuKapat
    echo
  done
else
  echo "(wrk yok: wrk ölçümü atlandı)"
fi

echo "== 1 024 tanıtıcı sınırında, okumayan 1 020 bağlantı varken"
sunucuAc bash -c 'ulimit -n 1024 && exec "$0" "$@"' "$yerli"
(ulimit -n 4096 && "$yerli" tutunma "$port" "$jeton" 1020 100)
sunucuKapat
