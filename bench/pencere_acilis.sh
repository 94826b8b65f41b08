#!/usr/bin/env bash
# The embedded window on Linux, in the real engine under a private Xvfb with openbox:
#  1. program start to the page's DOMContentLoaded, and the resident memory of the window's process,
#     for the sample application: the shell (the cloud product pointed at the sample application's
#     PHP server, and the local product that starts that server itself) beside a bare GTK +
#     WebKitGTK program loading the same page from the same server, alternated in the same run;
#  2. the page bridge in this engine: the round trip of one request ("ayar.oku") and a burst of
#     10 000 requests at once, beside a loopback fetch() of the same page as the reference.
#   bash bench/pencere_acilis.sh [runs]
#   bash bench/pencere_acilis.sh kopru     # the bridge part only
set -euo pipefail
cd "$(dirname "$0")/.."
B=build/linux
n=${1:-7}
sadeceKopru=0
if [ "$n" = kopru ]; then sadeceKopru=1; n=0; fi
tmp=$(mktemp -d)
pidler=()
bitir() {
  for p in "${pidler[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap bitir EXIT

cmake --build --preset linux --target yalin_webkit >/dev/null

exec 3< <(Xvfb -displayfd 1 -screen 0 1366x820x24 -nolisten tcp 2>/dev/null)
pidler+=($!)
read -r ekran <&3
export DISPLAY=":$ekran"
eval "$(dbus-launch --sh-syntax)"
pidler+=("$DBUS_SESSION_BUS_PID")
openbox --sm-disable >/dev/null 2>&1 &
pidler+=($!)
sleep 1

if [ "$sadeceKopru" = 0 ]; then
# The sample application with a beacon at DOMContentLoaded: a router in front of its own.
uyg="$tmp/uygulama"
cp -r uygulama "$uyg"
mv "$uyg/dovel-router.php" "$uyg/dovel-router-asil.php"
cat >"$uyg/dovel-router.php" <<PHP
<?php
\$yol = parse_url(\$_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
if (\$yol === '/__dcl') {
    file_put_contents('$tmp/dcl', sprintf("%.6f\n", microtime(true)), FILE_APPEND);
    http_response_code(204);
    return;
}
if (\$yol === '/giris') \$_SERVER['REQUEST_URI'] = '/';  // the cloud product's start page
ob_start();
\$r = require __DIR__ . '/dovel-router-asil.php';
echo str_replace('</head>', "<script>document.addEventListener('DOMContentLoaded',function(){fetch('/__dcl')})</script></head>", ob_get_clean());
return \$r;
PHP

# Set up once through the real product's console, so that the application has its shop.
export QUORVIN_UYGULAMA="$uyg" QUORVIN_SUNUCU=http://127.0.0.1:9 QUORVIN_VERI="$tmp/veri"
mkdir -p "$QUORVIN_VERI"
port=$((30000 + RANDOM % 20000))
echo "{\"port\": $port}" >"$QUORVIN_VERI/durum.json"
QUORVIN_TEST_KONSOL="$tmp/konsol.adres" "$B/nakro" >/dev/null 2>&1 &
nakro=$!
# The console's address with its token after "#", as the program records it for tests.
for _ in $(seq 150); do [ -s "$tmp/konsol.adres" ] && break; sleep 0.1; done
konsol=$(head -1 "$tmp/konsol.adres")
kp=$(echo "$konsol" | sed -E 's#^http://127\.0\.0\.1:([0-9]+)/.*#\1#')
jeton=${konsol#*#}
curl -s -X POST -H 'Content-Type: application/json' -H "X-Jeton: $jeton" \
  -d '{"firma":"Yıldız Market","ad":"Ayşe Yılmaz","telefon":"0212 000 00 00","eposta":"ayse@example.com","parola":"gizli-parola-1"}' \
  "http://127.0.0.1:$kp/firma-kur" >/dev/null
curl -s -X POST -H "X-Jeton: $jeton" "http://127.0.0.1:$kp/baslat" >/dev/null || true
for _ in $(seq 100); do [ -s "$tmp/dcl" ] && break; sleep 0.1; done
kill $nakro; wait $nakro 2>/dev/null || true
: >"$tmp/dcl"

# The same application on a PHP server of the bench's own.
sp=$((30000 + RANDOM % 20000))
php -S "127.0.0.1:$sp" "$uyg/dovel-router.php" >/dev/null 2>&1 &
pidler+=($!)
sleep 0.5
adres="http://127.0.0.1:$sp/"

# One run: the command, the time from its start to the beacon, the RSS of its process then.
olc() {
  local once
  once=$(wc -l <"$tmp/dcl")
  # A run ended by the bench is no crash of the window: no marker may carry over.
  rm -f "$tmp"/veri*/yerlesik.*
  local bas
  bas=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1500); do [ "$(wc -l <"$tmp/dcl")" -gt "$once" ] && break; sleep 0.01; done
  local son
  son=$(tail -1 "$tmp/dcl")
  sleep 0.5  # settled
  local rss
  rss=$(awk '/VmRSS/{print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill $pid; wait $pid 2>/dev/null || true
  awk -v a="$bas" -v b="$son" -v r="$rss" 'BEGIN{printf "%.1f %d\n", (b-a)*1000, r}'
}

ozet() { # name, file of "ms rss" lines
  sort -n "$2" | awk -v ad="$1" '{t[NR]=$1; r[NR]=$2} END{m=int((NR+1)/2); printf "%-26s median %7.1f ms (%.1f–%.1f)  RSS median %6.1f MB\n", ad, t[m], t[1], t[NR], r[m]/1024}'
}

: >"$tmp/yalin"; : >"$tmp/kabuk"; : >"$tmp/yerel"
for i in $(seq "$n"); do
  olc "$B/testler/yalin_webkit" "$adres" >>"$tmp/yalin"
  QUORVIN_VERI="$tmp/veri-bulut" QUORVIN_BULUT_ADRES="$adres" olc "$B/ravik" >>"$tmp/kabuk"
  QUORVIN_VERI="$tmp/veri" olc "$B/nakro" >>"$tmp/yerel"
done
echo "start to DOMContentLoaded of the sample application, $n runs each (alternated):"
ozet "bare GTK + WebKitGTK" "$tmp/yalin"
ozet "shell (cloud product)" "$tmp/kabuk"
ozet "shell (local, starts PHP)" "$tmp/yerel"
python3 - "$tmp/yalin" "$tmp/kabuk" <<'PY'
import statistics, sys
y, k = ([list(map(float, l.split())) for l in open(f)] for f in sys.argv[1:3])
t = statistics.median(x[0] for x in k) / statistics.median(x[0] for x in y)
r = (statistics.median(x[1] for x in k) - statistics.median(x[1] for x in y)) / 1024
print(f"ratio shell (cloud) / bare: time {t:.2f}x, RSS {r:+.1f} MB")
PY
fi

# 2. The bridge in this engine.
mkdir -p "$tmp/kopru"
cat >"$tmp/kopru/index.html" <<'HTML'
<!doctype html><title>kopru</title><script>
addEventListener('DOMContentLoaded', async function () {
  await new Promise(function (r) { setTimeout(r, 300); });
  var q = window.__quorvin, tur = [], ref = [], i, b, hepsi;
  for (i = 0; i < 20; ++i) { await q.cagir('ayar.oku'); await fetch('/bos', {cache: 'no-store'}); }  // warm-up
  // The engine's clock has a coarse grain: one request's time is the mean over 500 in a row.
  var t = performance.now();
  for (i = 0; i < 500; ++i) await q.cagir('ayar.oku');
  tur = (performance.now() - t) / 500;
  t = performance.now();
  for (i = 0; i < 500; ++i) await fetch('/bos', {cache: 'no-store'});
  ref = (performance.now() - t) / 500;
  var sonuc = {tur: tur, ref: ref, patlama: {}, tamam: {}};
  b = performance.now(); hepsi = [];
  for (i = 0; i < 1000; ++i) hepsi.push(fetch('/bos', {cache: 'no-store'}));
  await Promise.all(hepsi);
  sonuc.refPatlama = performance.now() - b;
  await fetch('/sonuc', {method: 'POST', body: JSON.stringify(sonuc)});
  // Bursts of growing size; each request keeps the script's own 15 s limit. Every figure is
  // posted as soon as it is known.
  for (var n of [1000, 2000, 4000, 10000]) {
    b = performance.now(); hepsi = [];
    for (i = 0; i < n; ++i) hepsi.push(q.cagir('ayar.oku').then(function () { return 1; }, function () { return 0; }));
    sonuc.tamam[n] = (await Promise.all(hepsi)).reduce(function (a, x) { return a + x; }, 0);
    sonuc.patlama[n] = performance.now() - b;
    await fetch('/sonuc', {method: 'POST', body: JSON.stringify(sonuc)});
  }
  await fetch('/sonuc-bitti');
});
</script>
HTML
mkdir -p "$tmp/kopru/giris"; cp "$tmp/kopru/index.html" "$tmp/kopru/giris/index.html"; : >"$tmp/kopru/bos"
cat >"$tmp/kopru_sunucu.py" <<'PY'
import http.server, sys
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_POST(self):
        n = int(self.headers.get('Content-Length', 0)); open(sys.argv[2], 'wb').write(self.rfile.read(n))
        self.send_response(204); self.end_headers()
http.server.ThreadingHTTPServer.daemon_threads = True
import os; os.chdir(sys.argv[3])
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()
PY
kport=$((30000 + RANDOM % 20000))
python3 "$tmp/kopru_sunucu.py" "$kport" "$tmp/kopru.json" "$tmp/kopru" &
pidler+=($!)
sleep 0.5
QUORVIN_VERI="$tmp/veri-kopru" QUORVIN_BULUT_ADRES="http://127.0.0.1:$kport/" "$B/ravik" >/dev/null 2>&1 &
ravik=$!
# Up to 150 s for every burst; what is known by then is printed.
for _ in $(seq 1500); do grep -qs "\"10000\"" "$tmp/kopru.json" && break; sleep 0.1; done
kill $ravik 2>/dev/null || true; wait $ravik 2>/dev/null || true
python3 - "$tmp/kopru.json" <<'PY'
import json, sys
j = json.load(open(sys.argv[1]))
print("bridge in WebKitGTK (cloud product, loopback page):")
print(f"  round trip 'ayar.oku'   mean {j['tur']:.3f} ms over 500 in a row")
print(f"  reference fetch()       mean {j['ref']:.3f} ms over 500 in a row (ratio {j['tur']/j['ref']:.2f}x)")
for n in ("1000", "2000", "4000", "10000"):
    if n in j["patlama"]:
        print(f"  {int(n):>6} requests at once {j['patlama'][n]:8.0f} ms, {j['tamam'][n]} answered"
              f" ({int(n) / j['patlama'][n] * 1000:.0f}/s)")
    else:
        print(f"  {int(n):>6} requests at once: not finished within the bench's time")
print(f"  reference 1 000 fetch() {j['refPatlama']:.0f} ms ({1000/j['refPatlama']*1000:.0f}/s)")
PY
