#!/usr/bin/env bash
# README pictures of the shell's own window (WebKitGTK), taken from the real window under a
# private Xvfb with openbox and a private session bus:
#   docs/pencere-uygulama.png   the sample application in the window, signed in
#   docs/pencere-ayarlar.png    the settings dialog (Ctrl+,)
#   docs/pencere-portlar.png    the port chooser with two ports (a pseudo-terminal as /dev/ttyUSB9)
#   docs/pencere-tamekran.png   the top bar in full screen
# Needs the Linux build (build/linux) and, for the second port, root (the /dev link).
set -euo pipefail
cd "$(dirname "$0")/.."
B=build/linux
hedef=${1:-docs}
tmp=$(mktemp -d)
pidler=()
bitir() {
  for p in "${pidler[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap bitir EXIT

# A desktop of our own.
exec 3< <(Xvfb -displayfd 1 -screen 0 1366x820x24 -nolisten tcp 2>/dev/null)
pidler+=($!)
read -r ekran <&3
export DISPLAY=":$ekran"
eval "$(dbus-launch --sh-syntax)"
pidler+=("$DBUS_SESSION_BUS_PID")
openbox --sm-disable >/dev/null 2>&1 &
pidler+=($!)
sleep 1

cek() { "$B/ekran_goruntusu" "$hedef/$1.png"; echo "$hedef/$1.png"; }
pencere() { # waits for a visible window with this title
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "pencere yok: $1" >&2; return 1
}

# 1-2: the local product through its setup to the signed-in application.
export QUORVIN_VERI="$tmp/veri" QUORVIN_UYGULAMA="$PWD/uygulama" QUORVIN_SUNUCU=http://127.0.0.1:9
mkdir -p "$QUORVIN_VERI"
# A server port of its own, away from the product's fixed one (which may be in use).
echo "{\"port\": $((30000 + RANDOM % 20000))}" >"$QUORVIN_VERI/durum.json"
QUORVIN_TEST_KONSOL="$tmp/konsol.adres" "$B/nakro" >/dev/null 2>&1 &
nakro=$!
pidler+=($nakro)
# The console's address with its token after "#", as the program records it for tests.
for _ in $(seq 150); do [ -s "$tmp/konsol.adres" ] && break; sleep 0.1; done
konsol=$(head -1 "$tmp/konsol.adres")
port=$(echo "$konsol" | sed -E 's#^http://127\.0\.0\.1:([0-9]+)/.*#\1#')
jeton=${konsol#*#}
islem() { curl -s -X POST -H 'Content-Type: application/json' -H "X-Jeton: $jeton" -d "${2:-{\}}" "http://127.0.0.1:$port/$1"; }
islem firma-kur '{"firma":"Yıldız Market","ad":"Ayşe Yılmaz","telefon":"0212 000 00 00","eposta":"ayse@yildizmarket.com.tr","parola":"gizli-parola-1"}' >/dev/null
islem baslat >/dev/null || true
for _ in $(seq 150); do grep -qs 'uygulama açıldı' "$QUORVIN_VERI"/gunluk/*.log && break; sleep 0.2; done
sleep 1.5
w=$(pencere '^NAKRO$')
xdotool windowactivate --sync "$w"
xdotool type --delay 20 'ayse@yildizmarket.com.tr'
xdotool key Tab
xdotool type --delay 20 'gizli-parola-1'
xdotool key Return
sleep 2
cek pencere-uygulama
xdotool key ctrl+comma
sleep 0.8
cek pencere-ayarlar
kill $nakro; wait $nakro 2>/dev/null || true

# 3-4: a cloud product at a small loopback page: the port chooser and the full-screen bar.
site="$tmp/site"
mkdir -p "$site"
cat >"$site/index.html" <<'EOF'
<!doctype html><html lang="tr"><meta charset="utf-8"><title>Kasa</title>
<style>body{font:16px system-ui,sans-serif;margin:0;background:#f3f4f6}header{background:#e21e26;color:#fff;padding:18px 24px;font-size:22px}
main{padding:24px}button{font:inherit;padding:10px 16px;border-radius:8px;border:0;background:#111827;color:#fff}</style>
<header>RAVIK Kasa — Masa 4</header>
<main><p>Terazi bağlı değil.</p><button id="b" onclick="navigator.serial.requestPort().catch(()=>{})">Teraziyi bağla</button></main>
EOF
# The bridge sends the front page on to the start page "giris" (served as giris/index.html).
mkdir -p "$site/giris" && cp "$site/index.html" "$site/giris/index.html"
if [ "$(id -u)" = 0 ]; then
  socat pty,raw,echo=0,link=/dev/ttyUSB9 pty,raw,echo=0 >/dev/null 2>&1 &
  pidler+=($!)
  sleep 0.3
fi
( cd "$site" && exec python3 -m http.server 18731 --bind 127.0.0.1 >/dev/null 2>&1 ) &
pidler+=($!)
sleep 0.5
export QUORVIN_VERI="$tmp/veri-bulut" QUORVIN_BULUT_ADRES=http://127.0.0.1:18731/
mkdir -p "$QUORVIN_VERI"
"$B/ravik" >/dev/null 2>&1 &
ravik=$!
pidler+=($ravik)
w=$(pencere '^RAVIK Kasa$')
sleep 1.5
xdotool windowactivate --sync "$w"
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --window "$w" 90 174 click 1
sleep 1
cek pencere-portlar
xdotool key Escape
sleep 0.3
xdotool key F11
sleep 1
xdotool mousemove 683 0
sleep 0.8
cek pencere-tamekran
kill $ravik; wait $ravik 2>/dev/null || true
