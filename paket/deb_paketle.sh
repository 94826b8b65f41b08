#!/usr/bin/env bash
# One product's Debian package (run by the "paket_<kod>" targets of cmake/Paketler.cmake):
#   deb_paketle.sh --kod K --ad AD --aciklama METIN --kategori K1;K2; --surum X.Y.Z --program EXE
#                  --eklenti SO [--uygulama KLASOR] [--posta 0|1] --ikon-uret ikon_uret.py
#                  --cikti KLASOR
# The program lies in /usr/lib/quorvin/<kod> with the window's page module in "sayfa-eklentisi"
# and the application folder "app" beside it (a local product), /usr/bin/<kod> links to it;
# desktop entry, hicolor icons and the dependencies the executable's and the module's libraries
# need.
set -euo pipefail
umask 022
uygulama="" posta=0
while [ $# -gt 0 ]; do
  case "$1" in
    --kod) kod=$2 ;; --ad) ad=$2 ;; --aciklama) aciklama=$2 ;; --kategori) kategori=$2 ;;
    --surum) surum=$2 ;; --program) program=$2 ;; --eklenti) eklenti=$2 ;;
    --uygulama) uygulama=$2 ;; --posta) posta=$2 ;;
    --ikon-uret) ikonUret=$2 ;; --cikti) cikti=$2 ;;
    *) echo "deb_paketle.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
paket="quorvin-$kod"
mimari=$(dpkg --print-architecture)
gecici=$(mktemp -d)
trap 'rm -rf "$gecici"' EXIT
kok="$gecici/kok"
lib="$kok/usr/lib/quorvin/$kod"

mkdir -p "$lib" "$kok/usr/bin" "$kok/usr/share/applications" "$kok/DEBIAN"
install -m 0755 -s "$program" "$lib/$kod"
# The engine loads every module of that folder into the page's process: this one alone.
install -d -m 0755 "$lib/sayfa-eklentisi"
install -m 0644 "$eklenti" "$lib/sayfa-eklentisi/quorvin-sayfa.so"
strip --strip-unneeded "$lib/sayfa-eklentisi/quorvin-sayfa.so"
# Relative, so that the package unpacked anywhere still finds its folder.
ln -s "../lib/quorvin/$kod/$kod" "$kok/usr/bin/$kod"
if [ -n "$uygulama" ]; then
  cp -r "$uygulama" "$lib/app"
  chmod -R u=rwX,go=rX "$lib/app"
fi

for b in 16 24 32 48 64 128 256; do
  mkdir -p "$kok/usr/share/icons/hicolor/${b}x$b/apps"
  python3 "$ikonUret" png "$kod" "$b" "$kok/usr/share/icons/hicolor/${b}x$b/apps/$paket.png"
done

exec_satiri="$kod"
mime=""
if [ "$posta" = 1 ]; then
  exec_satiri="$kod %u"
  mime="MimeType=x-scheme-handler/mailto;"
fi
{
  echo "[Desktop Entry]"
  echo "Type=Application"
  echo "Name=$ad"
  echo "Comment=$aciklama"
  echo "Exec=$exec_satiri"
  echo "Icon=$paket"
  echo "Terminal=false"
  echo "Categories=$kategori"
  echo "StartupNotify=true"
  [ -n "$mime" ] && echo "$mime"
} >"$kok/usr/share/applications/$paket.desktop"

# Dependencies from the executable's libraries; a local product also needs PHP with SQLite.
mkdir -p "$gecici/kaynak/debian"
printf 'Source: quorvin\n\nPackage: %s\nArchitecture: any\n' "$paket" >"$gecici/kaynak/debian/control"
bagimliliklar=$(cd "$gecici/kaynak" && dpkg-shlibdeps -O -e "$lib/$kod" -e "$lib/sayfa-eklentisi/quorvin-sayfa.so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$bagimliliklar" ] || { echo "deb_paketle.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# libcurl and libcrypto are opened with the first request and the first digest, so the
# executable's links do not name them.
bagimliliklar="$bagimliliklar, libcurl4, libssl3"
# The service's HTTPS certificate is checked against the system's CA list.
bagimliliklar="$bagimliliklar, ca-certificates"
[ -n "$uygulama" ] && bagimliliklar="$bagimliliklar, php-cli, php-sqlite3"
boyut=$(du -sk --exclude=DEBIAN "$kok" | cut -f1)
cat >"$kok/DEBIAN/control" <<KONTROL
Package: $paket
Version: $surum
Architecture: $mimari
Maintainer: Quorvin <paket@quorvin.invalid>
Installed-Size: $boyut
Depends: $bagimliliklar
Recommends: xdg-utils
Suggests: chromium
Section: misc
Priority: optional
Description: $ad - $aciklama
 The $ad desktop program of Quorvin: the application in its own window,
 with serial ports and scales, notifications, a tray icon and updates.
KONTROL

mkdir -p "$cikti"
dpkg-deb --root-owner-group --build "$kok" "$cikti/${paket}_${surum}_${mimari}.deb" >/dev/null
