#!/usr/bin/env bash
# The way back after an outage, in the real engine under a private Xvfb with openbox: the cloud
# product is started while its server is down, so it shows its own offline page with the 5 s
# countdown; the server comes back at a random moment of that countdown, and the figure is the
# time from the server listening again to the application's DOMContentLoaded. The goal is under
# one retry interval plus 0.5 s. The reference, measured in the same run: a bare GTK + WebKitGTK
# program loading the same page from the same server (start to DOMContentLoaded), set beside the
# shell's time from its scheduled retry to DOMContentLoaded.
#   bash bench/geri_donus.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
B=build/linux
n=${1:-5}
aralik=5  # the first retry interval of the offline page
tmp=$(mktemp -d)
pidler=()
bitir() {
  for p in "${pidler[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap bitir EXIT

cmake --build --preset linux --target yalin_webkit ravik >/dev/null

exec 3< <(Xvfb -displayfd 1 -screen 0 1366x820x24 -nolisten tcp 2>/dev/null)
pidler+=($!)
read -r ekran <&3
export DISPLAY=":$ekran"
eval "$(dbus-launch --sh-syntax)"
pidler+=("$DBUS_SESSION_BUS_PID")
openbox --sm-disable >/dev/null 2>&1 &
pidler+=($!)
sleep 1
export XDG_RUNTIME_DIR="$tmp/calisma" QUORVIN_SUNUCU=http://127.0.0.1:9
mkdir -p "$XDG_RUNTIME_DIR"

# The application's page with a beacon at DOMContentLoaded; the server writes the beacon's time.
cat >"$tmp/sunucu.py" <<'PY'
import http.server, sys, time
dosya = sys.argv[2]
class Isleyici(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith('/__dcl'):
            with open(dosya, 'a') as f:
                f.write('%.6f\n' % time.time())
            self.send_response(204); self.end_headers(); return
        govde = ("<!doctype html><title>Kasa</title><script>document.addEventListener('DOMContentLoaded',"
                 "function(){fetch('/__dcl')})</script><p>Satış ekranı</p>").encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(govde)))
        self.end_headers(); self.wfile.write(govde)
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Isleyici)
print('%.6f' % time.time(), flush=True)  # listening
s.serve_forever()
PY

bosPort() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
simdi() { date +%s.%N; }

: >"$tmp/kabuk"; : >"$tmp/yalin"
for i in $(seq "$n"); do
  port=$(bosPort)
  veri="$tmp/veri-$i"
  mkdir -p "$veri"
  : >"$tmp/dcl"
  QUORVIN_VERI="$veri" QUORVIN_BULUT_ADRES="http://127.0.0.1:$port/" "$B/ravik" >/dev/null 2>&1 &
  kabuk=$!
  # The offline page is on its way once the log says so; the countdown starts as it loads.
  for _ in $(seq 1000); do grep -qs "bağlantı sayfası gösteriliyor" "$veri"/gunluk/*.log && break; sleep 0.01; done
  sayfa=$(simdi)
  sleep "$(python3 -c "import random; print(round(random.uniform(0.3, $aralik - 0.3), 2))")"
  exec 4< <(python3 "$tmp/sunucu.py" "$port" "$tmp/dcl")
  sunucu=$!
  read -r geri <&4
  for _ in $(seq 2000); do [ -s "$tmp/dcl" ] && break; sleep 0.01; done
  dcl=$(head -1 "$tmp/dcl")
  kill $kabuk; wait $kabuk 2>/dev/null || true
  if [ -z "$dcl" ]; then echo "run $i: the application never came back" >&2; exit 1; fi
  # The bare engine against the same server.
  : >"$tmp/dcl"
  bas=$(simdi)
  "$B/testler/yalin_webkit" "http://127.0.0.1:$port/" >/dev/null 2>&1 &
  yalin=$!
  for _ in $(seq 2000); do [ -s "$tmp/dcl" ] && break; sleep 0.01; done
  ydcl=$(head -1 "$tmp/dcl")
  kill $yalin; wait $yalin 2>/dev/null || true
  kill $sunucu 2>/dev/null || true; wait $sunucu 2>/dev/null || true
  exec 4<&-
  awk -v s="$sayfa" -v g="$geri" -v d="$dcl" -v a="$aralik" \
    'BEGIN{printf "%.1f %.1f %.1f\n", (d-g)*1000, (d-(s+a))*1000, (a+0.5-(g-s))*1000}' >>"$tmp/kabuk"
  awk -v b="$bas" -v d="$ydcl" 'BEGIN{printf "%.1f\n", (d-b)*1000}' >>"$tmp/yalin"
done

python3 - "$tmp/kabuk" "$tmp/yalin" <<'PY'
import statistics, sys
k = [list(map(float, l.split())) for l in open(sys.argv[1])]
y = [float(l) for l in open(sys.argv[2])]
geri = [x[0] for x in k]; sonra = [x[1] for x in k]; sinir = [x[2] for x in k]
ic = sum(1 for x in k if x[0] <= x[2])
print(f"server back -> DOMContentLoaded, {len(k)} runs (server back at a random moment of the first {5} s countdown):")
print(f"  shell: median {statistics.median(geri):.0f} ms ({min(geri):.0f}-{max(geri):.0f}); "
      f"within its goal (time left in the countdown + 0.5 s): {ic}/{len(k)}")
print(f"  shell, scheduled retry -> DOMContentLoaded: median {statistics.median(sonra):.0f} ms "
      f"({min(sonra):.0f}-{max(sonra):.0f})")
print(f"  bare GTK + WebKitGTK, start -> DOMContentLoaded: median {statistics.median(y):.0f} ms "
      f"({min(y):.0f}-{max(y):.0f})")
print(f"  ratio shell retry / bare load: {statistics.median(sonra) / statistics.median(y):.2f}x")
PY
