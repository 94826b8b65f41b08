#!/usr/bin/env bash
# The embedded window on Linux, in the real engine under a private Xvfb with openbox:
#  1. program start to the page's DOMContentLoaded, and the resident memory of the window's process,
#     for the sample application: the shell (the cloud product pointed at the sample application's
#     PHP server, and the local product that starts that server itself) beside a bare GTK +
#     WebKitGTK program loading the same page from the same server, in the same run, the two
#     taking turns at going first; memory as the window process's RSS and as the PSS summed
#     over all processes of each side;
#  2. the page bridge in this engine: the round trip of one request ("ayar.oku") and a burst of
#     10 000 requests at once, beside a loopback fetch() of the same page and two native echoes
#     (the engine's script messages, and the shell's own channel through its page module).
#   bash bench/pencere_acilis.sh [runs]
#   bash bench/pencere_acilis.sh kopru     # the bridge part only
#   KOPRU_TUR=0 bash bench/pencere_acilis.sh   # the start only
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
# A port free now (a random one may be another program's server on a shared machine, which would
# answer in its place and never send the beacon).
sp=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
php -S "127.0.0.1:$sp" "$uyg/dovel-router.php" >/dev/null 2>&1 &
phpPid=$!
pidler+=($phpPid)
adres="http://127.0.0.1:$sp/"
# Measured only once this server answers: a load refused meanwhile would never send its beacon.
for _ in $(seq 100); do kill -0 "$phpPid" 2>/dev/null && curl -s -o /dev/null "$adres" && break; sleep 0.1; done
kill -0 "$phpPid" 2>/dev/null || { echo "the PHP server did not start on port $sp"; exit 1; }

# The process and everything below it (the engine's page and network processes, PHP).
agac() {
  local p=$1
  echo "$p"
  for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do agac "$c"; done
}

# One run: the command, the time from its start to the beacon, then the RSS of its process and
# the PSS summed over all of its processes (shared pages counted once across them).
olc() {
  local once
  once=$(wc -l <"$tmp/dcl")
  # A run ended by the bench is no crash of the window: no marker may carry over.
  rm -f "$tmp"/veri*/yerlesik.*
  local bas
  bas=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  local pid=$!
  # Up to a minute: an engine's first start on a loaded machine can take many seconds.
  for _ in $(seq 6000); do [ "$(wc -l <"$tmp/dcl")" -gt "$once" ] && break; sleep 0.01; done
  local son=""
  # No beacon in time: the run counts as missed, not as the time of an earlier beacon.
  [ "$(wc -l <"$tmp/dcl")" -gt "$once" ] && son=$(tail -1 "$tmp/dcl")
  sleep 0.5  # settled
  local rss pss=0 p
  rss=$(awk '/VmRSS/{print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  for p in $(agac "$pid"); do
    pss=$((pss + $(awk '/^Pss:/{print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
  done
  kill $pid; wait $pid 2>/dev/null || true
  awk -v a="$bas" -v b="$son" -v r="$rss" -v q="$pss" 'BEGIN{if (b == "") printf "nan %d %d\n", r, q; else printf "%.1f %d %d\n", (b-a)*1000, r, q}'
}

ozet() { # name, file of "ms rss pss" lines
  local kayip
  kayip=$(grep -c '^nan' "$2" || true)
  { grep -v '^nan' "$2" || true; } | sort -n | awk -v ad="$1" -v k="$kayip" '{t[NR]=$1; r[NR]=$2; q[NR]=$3} END{if (NR == 0) {printf "%-26s no run sent its beacon\n", ad; exit} m=int((NR+1)/2); printf "%-26s median %7.1f ms (%.1f–%.1f)  RSS median %6.1f MB  PSS median %6.1f MB%s\n", ad, t[m], t[1], t[NR], r[m]/1024, q[m]/1024, (k > 0 ? "  (" k " runs without a beacon)" : "")}'
}

: >"$tmp/yalin"; : >"$tmp/kabuk"; : >"$tmp/yerel"; : >"$tmp/iletili"
# The shell starts where the product does, at its start page ("giris" after the cloud address; the
# router above serves the application's front page there). Given the bare root, its bridge would
# send the front page on to the start page: one navigation more than the product ever makes.
bulut="${adres}giris"
for i in $(seq "$n"); do
  # The bare program and the shell take turns at going first.
  if [ $((i % 2)) = 1 ]; then
    olc "$B/testler/yalin_webkit" "$adres" >>"$tmp/yalin"
    QUORVIN_VERI="$tmp/veri-bulut" QUORVIN_BULUT_ADRES="$bulut" olc "$B/ravik" >>"$tmp/kabuk"
  else
    QUORVIN_VERI="$tmp/veri-bulut" QUORVIN_BULUT_ADRES="$bulut" olc "$B/ravik" >>"$tmp/kabuk"
    olc "$B/testler/yalin_webkit" "$adres" >>"$tmp/yalin"
  fi
  olc "$B/testler/yalin_webkit" "$adres" ileti >>"$tmp/iletili"
  QUORVIN_VERI="$tmp/veri" olc "$B/nakro" >>"$tmp/yerel"
done
echo "start to DOMContentLoaded of the sample application, $n runs each (alternated order; $(nproc) cores):"
ozet "bare GTK + WebKitGTK" "$tmp/yalin"
ozet "shell (cloud product)" "$tmp/kabuk"
ozet "shell (local, starts PHP)" "$tmp/yerel"
ozet "bare, one page message" "$tmp/iletili"
# The shell must have loaded the page at least once; a bare run missed only costs its pair.
grep -qv '^nan' "$tmp/kabuk" || { echo "the shell never sent its beacon"; exit 1; }
python3 - "$tmp/yalin" "$tmp/kabuk" "$tmp/iletili" <<'PY'
import statistics, sys
y, k, il = ([list(map(float, l.split())) for l in open(f)] for f in sys.argv[1:4])
# The shell's memory beside the bare engine that took one page message over the same channel:
# the engine then starts its script engine in the window's process as well.
ilrss = sorted((b[1] - a[1]) / 1024 for a, b in zip(il, k) if a[1] > 0 and b[1] > 0)
# Only the pairs where both sides saw their beacon.
cift = [(a, b) for a, b in zip(y, k) if a[0] == a[0] and b[0] == b[0]]
if not cift:
    print("no run in which both programs sent their beacon: no ratio")
    sys.exit(0)
y, k = map(list, zip(*cift))
# Ratios of the runs made side by side; lowest, median and highest.
oran = sorted(b[0] / a[0] for a, b in zip(y, k))
rss = sorted((b[1] - a[1]) / 1024 for a, b in zip(y, k))
pss = sorted((b[2] - a[2]) / 1024 for a, b in zip(y, k))
m = lambda v: statistics.median(v)
print(f"ratio shell (cloud) / bare, time: {oran[0]:.2f} / {m(oran):.2f} / {oran[-1]:.2f}x (min / median / max)")
print(f"window process RSS, shell - bare: {rss[0]:+.1f} / {m(rss):+.1f} / {rss[-1]:+.1f} MB")
print(f"PSS of all processes, shell - bare: {pss[0]:+.1f} / {m(pss):+.1f} / {pss[-1]:+.1f} MB")
if ilrss:
    print(f"window process RSS, shell - bare with one page message: {ilrss[0]:+.1f} / {m(ilrss):+.1f} / {ilrss[-1]:+.1f} MB")
PY
fi

# 2. The bridge in this engine.
mkdir -p "$tmp/kopru"
cat >"$tmp/kopru/index.html" <<'HTML'
<!doctype html><title>kopru</title><script>
addEventListener('DOMContentLoaded', async function () {
  await new Promise(function (r) { setTimeout(r, 300); });
  // In the shell the bridge; in the bare program the native echo over the same channel.
  var q = window.__quorvin, tur = [], ref = [], i, b, hepsi;
  if (!q) {
    var bekleyen = new Map(), sayac = 0, h = window.webkit.messageHandlers;
    window.__yanki = function (m) { var f = bekleyen.get(m.n); bekleyen.delete(m.n); if (f) f(m); };
    q = {cagir: function (t) {
      return new Promise(function (r) {
        var n = ++sayac; bekleyen.set(n, r);
        (h.yanki || h.quorvin).postMessage(JSON.stringify({t: t, n: n}));
      });
    }};
  }
  for (i = 0; i < 20; ++i) { await q.cagir('ayar.oku'); await fetch('/bos', {cache: 'no-store'}); }  // warm-up
  // The engine's clock has a coarse grain: one request's time is the mean over 500 in a row.
  var t = performance.now();
  for (i = 0; i < 500; ++i) await q.cagir('ayar.oku');
  tur = (performance.now() - t) / 500;
  t = performance.now();
  for (i = 0; i < 500; ++i) await fetch('/bos', {cache: 'no-store'});
  ref = (performance.now() - t) / 500;
  var sonuc = {tur: tur, ref: ref, patlama: {}, tamam: {}, gonderim: {}};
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
    sonuc.gonderim[n] = performance.now() - b;  // the page's own share: posting them all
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
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)  # a free port, told through a file
open(sys.argv[1] + '.yeni', 'w').write(str(s.server_address[1])); os.rename(sys.argv[1] + '.yeni', sys.argv[1])
s.serve_forever()
PY
python3 "$tmp/kopru_sunucu.py" "$tmp/kopru.port" "$tmp/kopru.json" "$tmp/kopru" &
pidler+=($!)
for _ in $(seq 100); do [ -s "$tmp/kopru.port" ] && break; sleep 0.05; done
kport=$(cat "$tmp/kopru.port")
# One run of the page in a program; its figures are kept under the given name.
kopruOlc() {
  local ad=$1; shift
  rm -f "$tmp/kopru.json"
  "$@" >/dev/null 2>&1 &
  local pid=$!
  # Up to 150 s for every burst; what is known by then is kept.
  for _ in $(seq 1500); do grep -qs "\"10000\"" "$tmp/kopru.json" && break; sleep 0.1; done
  kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true
  cp "$tmp/kopru.json" "$tmp/kopru-$ad.json" 2>/dev/null || echo '{}' >"$tmp/kopru-$ad.json"
}
kopruTur=${KOPRU_TUR:-3}
for i in $(seq "$kopruTur"); do
  # The shell and the two native echoes (the engine's script messages; the shell's own channel,
  # the page module) take turns at going first.
  yanlar=(kabuk yanki modul)
  for j in 0 1 2; do
    case ${yanlar[$(((i + j) % 3))]} in
      kabuk) QUORVIN_VERI="$tmp/veri-kopru" QUORVIN_BULUT_ADRES="http://127.0.0.1:$kport/" kopruOlc "kabuk-$i" "$B/ravik" ;;
      yanki) kopruOlc "yanki-$i" "$B/testler/yalin_webkit" "http://127.0.0.1:$kport/" yanki ;;
      modul) kopruOlc "modul-$i" "$B/testler/yalin_webkit" "http://127.0.0.1:$kport/" modul ;;
    esac
  done
done
python3 - "$tmp" "$kopruTur" <<'PY'
import json, statistics, sys
tmp, tur = sys.argv[1], int(sys.argv[2])
if tur == 0:
    sys.exit(0)  # KOPRU_TUR=0: the start only
def oku(ad):
    try:
        return json.load(open(f"{tmp}/kopru-{ad}.json"))
    except Exception:
        return {}
k = [oku(f"kabuk-{i}") for i in range(1, tur + 1)]
y = [oku(f"yanki-{i}") for i in range(1, tur + 1)]
mo = [oku(f"modul-{i}") for i in range(1, tur + 1)]
def hiz(j, n):
    return int(n) / j["patlama"][n] * 1000 if n in j.get("patlama", {}) else None
print(f"bridge in WebKitGTK (cloud product, loopback page), {tur} runs of each side, alternated:")
for ad, v in (("shell (bridge)", k), ("native echo", y), ("module echo", mo)):
    tt = [j["tur"] for j in v if "tur" in j]
    if tt:
        print(f"  {ad:16} round trip mean {statistics.median(tt):.3f} ms (runs {min(tt):.3f}-{max(tt):.3f})")
    for n in ("1000", "2000", "4000", "10000"):
        h = [hiz(j, n) for j in v]
        tam = [j["tamam"][n] for j in v if n in j.get("tamam", {})]
        if None in h:
            print(f"  {ad:16} {int(n):>6} at once: not finished in some run")
            continue
        print(f"  {ad:16} {int(n):>6} at once: {statistics.median(h):8.0f}/s (runs {min(h):.0f}-{max(h):.0f}),"
              f" answered {min(tam)}-{max(tam)} of {n}")
    g = [j["gonderim"]["10000"] for j in v if "10000" in j.get("gonderim", {})]
    if g:
        print(f"  {ad:16} posting the 10000: {statistics.median(g):.0f} ms (runs {min(g):.0f}-{max(g):.0f})")
if all("refPatlama" in j for j in k) and k:
    print(f"  reference 1 000 fetch() {statistics.median(j['refPatlama'] for j in k):.0f} ms")
def oranlar(ad, a_, b_):
    o = sorted(hiz(a, "10000") / hiz(b, "10000") for a, b in zip(a_, b_) if hiz(a, "10000") and hiz(b, "10000"))
    if o:
        print(f"ratio shell / {ad}, 10 000 at once: {o[0]:.2f} / {statistics.median(o):.2f} / {o[-1]:.2f}"
              " (min / median / max)")
oranlar("native echo", k, y)
oranlar("module echo (the shell's channel)", k, mo)
# Against the stronger of the two echoes in each run.
en = [max((e for e in (a, b) if hiz(e, "10000")), key=lambda e: hiz(e, "10000"), default={}) for a, b in zip(y, mo)]
oranlar("the faster echo", k, en)
PY
