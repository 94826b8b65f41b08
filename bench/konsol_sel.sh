#!/usr/bin/env bash
# The console's HTTP server under abuse, with the measuring program bench/konsol_sel.cpp (target konsol_sel):
#   sel:     ISCI threads open connections as fast as they can, each sending a partial head and
#            then nothing, while YAVAS legitimate clients one after another send a request in
#            20-byte pieces over 0.3 s: how many are answered, and how long each took
#   tutunma: TUTAN connections that send 40 requests each and never read, then CAGRI calls on
#            new connections: answered, within 1 s, and the time of the first three
# The server runs from the Linux build, or from the Windows build under Wine (argument
# "windows"); the clients always run natively (a client inside Wine would cap both sides).
#   bash bench/konsol_sel.sh [linux|windows] [TUR=3]
# SUNUCU=path runs another server program (an older build, for figures before a change).
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
hedef="${1:-linux}"
tur="${2:-3}"
istemci="$kok/build/linux/testler/konsol_sel"
isci="${ISCI:-16}" yavas="${YAVAS:-20}" tutan="${TUTAN:-1100}" cagri="${CAGRI:-20}"
[ -x "$istemci" ] || { echo "önce derleyin: $istemci yok" >&2; exit 1; }
if [ "$hedef" = windows ]; then
    sunucu="${SUNUCU:-$kok/build/windows/testler/konsol_sel.exe}"
    calistir=(wine "$sunucu")
else
    sunucu="${SUNUCU:-$istemci}"
    calistir=("$sunucu")
fi
[ -f "$sunucu" ] || { echo "önce derleyin: $sunucu yok" >&2; exit 1; }
echo "çekirdek: $(nproc), yük: $(cut -d' ' -f1-3 /proc/loadavg), sunucu: $hedef"

is_klasoru="$(mktemp -d)"
trap 'exec 3>&- 2>/dev/null; rm -rf "$is_klasoru"' EXIT

for i in $(seq "$tur"); do
    for kip in sel tutunma; do
        # A fresh server for each measurement, so that one does not inherit the other's tasks.
        rm -f "$is_klasoru/girdi" "$is_klasoru/port"
        mkfifo "$is_klasoru/girdi"
        "${calistir[@]}" sunucu <"$is_klasoru/girdi" >"$is_klasoru/port" 2>/dev/null &
        exec 3>"$is_klasoru/girdi"  # the server runs while this stays open
        for _ in $(seq 100); do [ -s "$is_klasoru/port" ] && break; sleep 0.1; done
        port=$(head -n1 "$is_klasoru/port" | tr -d '\r')
        [ -n "$port" ] || { echo "sunucu başlamadı" >&2; exit 1; }
        if [ "$kip" = sel ]; then
            "$istemci" sel "$port" "$isci" "$yavas"
        else
            "$istemci" tutunma "$port" "$tutan" "$cagri"
        fi
        exec 3>&-
        wait 2>/dev/null || true
    done
done
