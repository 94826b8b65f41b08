#!/usr/bin/env bash
# The Debian package of each product, built here: its contents, its desktop entry, its
# dependencies, and the packaged program unpacked into a root of its own, where it prints its
# version and (a local product) runs the application's command line from its own "app" folder.
set -uo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
derleme="${QUORVIN_BUILD_KLASORU:-$kok/build/linux}"
testler="${QUORVIN_TEST_KLASORU:-$derleme/testler}"
surum=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$derleme/CMakeCache.txt")
mimari=$(dpkg --print-architecture)
# Packages are made from a release build; the sanitizer build's programs are not shipped.
if ! grep -qs '^CMAKE_BUILD_TYPE:STRING=Release$' "$derleme/CMakeCache.txt"; then
  echo "skip: $derleme is no release build"; exit 0
fi
gecici=$(mktemp -d)
program_pid=
temizle() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  for k in "$gecici"/tarayici.txt.*.canli; do p=${k%.canli}; [ -f "$k" ] && kill "${p##*.}" 2>/dev/null; done
  rm -rf "$gecici"
}
trap temizle EXIT

gecen=0
kalan=0
sonuc() {  # sonuc AD AYRINTI (no detail: passed)
  if [ -z "$2" ]; then
    gecen=$((gecen + 1)); echo "ok    $1"
  else
    kalan=$((kalan + 1)); echo "FAIL  $1"; printf '%s\n' "$2" | sed 's/^/      /' | head -20
  fi
}

if ! cmake --build "$derleme" --target paketler >"$gecici/derleme" 2>&1; then
  cat "$gecici/derleme"; echo "packages could not be built"; exit 1
fi

declare -A urunAdi=([ravik]="RAVIK Kasa" [nakro]="NAKRO" [dovel]="DOVEL Masaüstü" [lunet]="LUNET")
for kod in nakro dovel ravik lunet; do
  deb="$derleme/paketler/quorvin-${kod}_${surum}_${mimari}.deb"
  [ -f "$deb" ] || { sonuc "$kod: package" "no $deb"; continue; }
  icerik="$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')"
  beklenen=("./usr/lib/quorvin/$kod/$kod" "./usr/bin/$kod -> ../lib/quorvin/$kod/$kod"
            "./usr/lib/quorvin/$kod/sayfa-eklentisi/quorvin-sayfa.so"
            "./usr/share/applications/quorvin-$kod.desktop")
  for b in 16 24 32 48 64 128 256; do beklenen+=("./usr/share/icons/hicolor/${b}x$b/apps/quorvin-$kod.png"); done
  yerel=0
  [ "$kod" = nakro ] || [ "$kod" = dovel ] && yerel=1
  [ $yerel = 1 ] && beklenen+=("./usr/lib/quorvin/$kod/app/dovel-router.php" "./usr/lib/quorvin/$kod/app/cli/masaustu.php")
  sonuc "$kod: contents" "$(for b in "${beklenen[@]}"; do grep -qxF -- "$b" <<<"$icerik" || echo "missing $b"; done
    [ $yerel = 0 ] && grep -q '/app/' <<<"$icerik" && echo "a cloud product carries an application folder")"
  bagimli="$(dpkg-deb -f "$deb" Depends)"
  sonuc "$kod: dependencies from the executable" "$(for p in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libssl3 ca-certificates; do
      grep -q "\b$p\b" <<<"$bagimli" || echo "no $p in: $bagimli"; done
    if [ $yerel = 1 ]; then grep -q 'php-cli' <<<"$bagimli" && grep -q 'php-sqlite3' <<<"$bagimli" || echo "no PHP in: $bagimli"; fi)"

  kokum="$gecici/kok-$kod"
  dpkg -x "$deb" "$kokum"
  masaustu="$kokum/usr/share/applications/quorvin-$kod.desktop"
  sonuc "$kod: desktop entry is valid" "$(desktop-file-validate "$masaustu" 2>&1)"
  sonuc "$kod: desktop entry names the product and its icon" "$(
    grep -qxF "Name=${urunAdi[$kod]}" "$masaustu" || echo "Name is not ${urunAdi[$kod]}"
    grep -qxF "Icon=quorvin-$kod" "$masaustu" || echo "Icon is not quorvin-$kod"
    grep -q '^Comment=.' "$masaustu" || echo "no Comment"
    if [ $kod = lunet ]; then
      grep -qxF 'MimeType=x-scheme-handler/mailto;' "$masaustu" || echo "LUNET is no mailto handler"
      grep -qxF 'Exec=lunet %u' "$masaustu" || echo "LUNET's Exec takes no address"
    else
      grep -q '^MimeType=' "$masaustu" && echo "only LUNET handles a scheme"
    fi)"
  sonuc "$kod: icons in their hicolor sizes" "$(for b in 16 24 32 48 64 128 256; do
      python3 -c 'import struct,sys; b=open(sys.argv[1],"rb").read(24); w,h=struct.unpack(">II",b[16:24]); sys.exit(b[:8]!=b"\x89PNG\r\n\x1a\n" or (w,h)!=(int(sys.argv[2]),)*2)' \
        "$kokum/usr/share/icons/hicolor/${b}x$b/apps/quorvin-$kod.png" "$b" || echo "${b}px icon is not a ${b}x$b PNG"; done)"
  # What the engine calls when it loads the module into the page's process.
  sonuc "$kod: the page module is a shared object with the engine's entry point" "$(
    nm -D --defined-only "$kokum/usr/lib/quorvin/$kod/sayfa-eklentisi/quorvin-sayfa.so" 2>&1 |
      grep -q ' T webkit_web_extension_initialize$' || echo "no webkit_web_extension_initialize")"
  sonuc "$kod: the unpacked launcher prints its version" \
    "$(c=$("$kokum/usr/bin/$kod" --surum 2>&1); [ "$c" = "${urunAdi[$kod]} $surum" ] || echo "got '$c'")"
done

# The unpacked local product finds its own application folder: the setup console's company
# setup runs the application's command line with real PHP from usr/lib/quorvin/nakro/app.
if ! command -v php >/dev/null; then
  echo "skip: no php on PATH"
else
  mkdir -p "$gecici/bin" "$gecici/calisma" "$gecici/veri"
  chmod 700 "$gecici/calisma"
  ln -s "$testler/tarayici_vekil" "$gecici/bin/microsoft-edge"
  env -u QUORVIN_UYGULAMA -u QUORVIN_PROGRAM -u DISPLAY -u WAYLAND_DISPLAY \
    PATH="$gecici/bin:$PATH" QUORVIN_VERI="$gecici/veri" XDG_RUNTIME_DIR="$gecici/calisma" \
    QUORVIN_SUNUCU=http://127.0.0.1:9 QUORVIN_VEKIL_KAYIT="$gecici/tarayici.txt" \
    "$gecici/kok-nakro/usr/bin/nakro" </dev/null >"$gecici/program.txt" 2>&1 &
  program_pid=$!
  for _ in $(seq 200); do grep -q '^--app=' "$gecici/tarayici.txt" 2>/dev/null && break; sleep 0.1; done
  adres=$(sed -n 's/^--app=//p' "$gecici/tarayici.txt" 2>/dev/null)
  cevap=""
  if [ -n "$adres" ]; then
    cevap=$(curl -s -m 60 -X POST -H 'Content-Type: application/json' -H "X-Jeton: ${adres#*#}" \
      --data '{"firma":"Köşe Bakkal","ad":"Ayşe Yılmaz","telefon":"0212 000 00 00","eposta":"ayse@example.com","parola":"çok-gizli-parola"}' \
      "${adres%%#*}firma-kur")
  fi
  sonuc "nakro: the unpacked program sets up a company with its packaged application" "$(
    [ -n "$adres" ] || { echo "no setup console:"; cat "$gecici/program.txt"; }
    grep -q '"ok":true' <<<"$cevap" || echo "firma-kur: $cevap"
    [ -f "$gecici/veri/config.php" ] || echo "no config.php in the data folder")"
fi

echo "$gecen passed, $kalan failed"
[ "$kalan" -eq 0 ]
