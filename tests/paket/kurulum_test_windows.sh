#!/usr/bin/env bash
# The installers under Wine, in a prefix of this test's own: nakro 2.2.0 installed silently
# (files, Start-menu shortcut, uninstall entry), updated to a later build through the console's
# "guncelle-uygula" against a stand-in of the maker's API (the old program quits, its files are
# replaced, the new one comes back by itself), an update that finds a file in use (the installed
# version stays whole and starts again, the reason in the data folder's log), the uninstaller
# (only the data folder stays); LUNET's mailto registration and its removal (a handler it
# replaced is given back).
set -uo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
derleme="${QUORVIN_BUILD_KLASORU:-$kok/build/windows}"
testler="${QUORVIN_TEST_KLASORU:-$derleme/testler}"
surum=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$derleme/CMakeCache.txt")
guncel=$(sed -n 's/^QUORVIN_GUNCEL_SURUM:STRING=//p' "$derleme/CMakeCache.txt")
# Packages are made from a release build; the sanitizer build's programs are not shipped.
if ! grep -qs '^CMAKE_BUILD_TYPE:STRING=Release$' "$derleme/CMakeCache.txt"; then
  echo "skip: $derleme is no release build"; exit 0
fi
gecici=$(mktemp -d)
api_pid=
temizle() {
  [ -n "$api_pid" ] && kill "$api_pid" 2>/dev/null
  WINEPREFIX="$gecici/onek" wineserver -k </dev/null >/dev/null 2>&1
  rm -rf "$gecici"
}
trap temizle EXIT

gecen=0
kalan=0
denetle() {  # denetle AD KOMUT...: passes when the command succeeds
  local ad=$1; shift
  if "$@" >"$gecici/denetim" 2>&1; then
    gecen=$((gecen + 1)); echo "ok    $ad"
  else
    kalan=$((kalan + 1)); echo "FAIL  $ad"; sed 's/^/      /' "$gecici/denetim" | head -20
  fi
}
bekle() {  # bekle SANIYE KOMUT...: until the command succeeds
  local son=$(( $(date +%s) + $1 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -ge "$son" ] && return 1
    sleep 0.3
  done
}
bitir() { echo "$gecen passed, $kalan failed"; [ "$kalan" -eq 0 ] && exit 0; exit 1; }

# Only the installers this test needs, built now (the default build makes none).
if ! cmake --build "$derleme" --target kurulum_nakro kurulum_nakro_guncel kurulum_lunet >"$gecici/derleme" 2>&1; then
  cat "$gecici/derleme"; echo "installers could not be built"; exit 1
fi
kurulum="$derleme/kurulum/nakro-$surum-kurulum.exe"
kurulumGuncel="$derleme/kurulum/nakro-$guncel-kurulum.exe"

# A copy of the runner's prepared prefix stands for a fresh one (making one takes 10-20 s); it
# must hold nothing of ours.
kaynak="${WINEPREFIX:-$HOME/.wine}"
mkdir "$gecici/onek"
tar -C "$kaynak" --exclude='./drive_c/users/*/Temp/*' --warning=none --ignore-failed-read -cf - . |
  tar -C "$gecici/onek" -xf - 2>/dev/null
[ -f "$gecici/onek/system.reg" ] || { echo "no Wine prefix to copy at $kaynak"; exit 1; }
export WINEPREFIX="$gecici/onek" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
unixYolu() { winepath -u "$1" 2>/dev/null; }
winYolu() { winepath -w "$1" 2>/dev/null; }
yerel=$(unixYolu "$(wine cmd /c 'echo %LOCALAPPDATA%' </dev/null 2>/dev/null | tr -d '\r')")
dolasan=$(unixYolu "$(wine cmd /c 'echo %APPDATA%' </dev/null 2>/dev/null | tr -d '\r')")
kurulu="$yerel/Programs/Quorvin/NAKRO"
veri="$yerel/Quorvin/NAKRO"
kisayol="$dolasan/Microsoft/Windows/Start Menu/Programs/NAKRO.lnk"
anahtar='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvin-nakro'
rm -rf "$yerel/Programs/Quorvin" "$yerel/Quorvin"
wine reg delete "$anahtar" /f </dev/null >/dev/null 2>&1

kayitSor() { wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }
surumu() { wine "$kurulu/nakro.exe" --surum </dev/null 2>/dev/null | tr -d '\r'; }
baslamalar() { cat "$veri"/gunluk/*.log 2>/dev/null | grep -c "NAKRO $1 başlatıldı"; }

# ---- silent install -------------------------------------------------------------------------
wine "$kurulum" /S </dev/null >/dev/null 2>&1
denetle "silent install exits 0" test $? -eq 0
denetle "program, application folder and uninstaller in the program folder" \
  test -f "$kurulu/nakro.exe" -a -f "$kurulu/app/dovel-router.php" -a -f "$kurulu/app/cli/masaustu.php" -a -f "$kurulu/kaldir.exe"
denetle "installed program reports $surum" test "$(surumu)" = "NAKRO $surum"
denetle "Start-menu shortcut" test -s "$kisayol"
kayit=$(kayitSor "$anahtar")
kayitDenetle() {
  local d
  for d in "DisplayName    REG_SZ    NAKRO" "DisplayVersion    REG_SZ    $1" "Publisher    REG_SZ    Quorvin" \
           'DisplayIcon    REG_SZ    C:\users\' 'UninstallString    REG_SZ    "C:\users\' "EstimatedSize    REG_DWORD    0x"; do
    grep -qF "$d" <<<"$kayit" || { echo "no '$d' in:"; echo "$kayit"; return 1; }
  done
}
denetle "uninstall entry under HKCU" kayitDenetle "$surum"
denetle "nothing written to the data folder" test ! -e "$veri"

# ---- the update through the console --------------------------------------------------------
# PHP for Windows cannot run here: its stand-in lies where the setup puts PHP. The browser stand-in
# takes Edge's place and records each window it is asked to open.
mkdir -p "$veri/php" "$gecici/ev"
cp "$testler/php_vekil.exe" "$veri/php/php.exe"
edge="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"
mkdir -p "$edge"
cp "$testler/tarayici_vekil.exe" "$edge/msedge.exe"
python3 "$kok/tests/paket/api_vekil.py" "$guncel" "$kurulumGuncel" "$gecici/api.port" &
api_pid=$!
bekle 10 test -s "$gecici/api.port" || { echo "the API stand-in did not start"; exit 1; }
export QUORVIN_SUNUCU="http://127.0.0.1:$(cat "$gecici/api.port")"
export QUORVIN_VEKIL_KAYIT="$(winYolu "$gecici/tarayici.txt")" QUORVIN_TEST_MESAJ="$(winYolu "$gecici/mesaj.txt")"
wine "$kurulu/nakro.exe" </dev/null >"$gecici/program1.txt" 2>&1 &
ilk=$!
konsolVar() { grep -q -- '--user-data-dir=.*pencere-sihirbaz' "$gecici/tarayici.txt" 2>/dev/null; }
bekle 60 konsolVar || { echo "no setup console:"; cat "$gecici/tarayici.txt" "$gecici/mesaj.txt" 2>/dev/null; exit 1; }
adres=$(sed -n 's/^--app=//p' "$gecici/tarayici.txt" | tr -d '\r')
jeton=${adres#*#}
adres=${adres%%#*}
islem() { curl -s -m 30 -X POST -H 'Content-Type: application/json' -H "X-Jeton: $jeton" --data '{}' "$adres$1"; }
# The company setup runs the application's PHP, which is not here: its result stands in.
printf '<?php return [];\n' >"$veri/config.php"
cevap=$(islem guncelle-uygula)
denetle "guncelle-uygula starts the verified installer" \
  test "$cevap" = '{"mesaj":"Güncelleme kuruluyor; program yeniden açılacak.","ok":true}'
islem baslat >/dev/null
# The old program takes the quit request once its watch runs, and ends.
bitti() { ! kill -0 "$ilk" 2>/dev/null; }
denetle "the old program quits by itself" bekle 40 bitti
yeniGeldi() { [ "$(baslamalar "$guncel")" -ge 1 ]; }
denetle "the new version comes back by itself" bekle 60 yeniGeldi
denetle "installed program reports $guncel" test "$(surumu)" = "NAKRO $guncel"
kayit=$(kayitSor "$anahtar")
denetle "uninstall entry says $guncel" kayitDenetle "$guncel"
denetle "the downloaded installer lies in the data folder" test -s "$veri/guncelleme-$guncel.exe"
denetle "no stage folders left" test ! -e "$kurulu/.yeni" -a ! -e "$kurulu/.eski"
denetle "no message box" test ! -s "$gecici/mesaj.txt"
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1

# ---- an update that finds a file in use -------------------------------------------------------
once=$(baslamalar "$guncel")
wine "$testler/dosya_tutucu.exe" "$(winYolu "$kurulu/kaldir.exe")" </dev/null >"$gecici/tutucu.txt" 2>&1 &
tutucu=$!
bekle 20 grep -q tutuyor "$gecici/tutucu.txt"
wine "$kurulum" /S /GUNCELLEME </dev/null >/dev/null 2>&1
denetle "an update that cannot replace a file fails" test $? -ne 0
kill "$tutucu" 2>/dev/null
denetle "the installed version stays whole" \
  test "$(surumu)" = "NAKRO $guncel" -a -f "$kurulu/app/dovel-router.php" -a -f "$kurulu/kaldir.exe" -a ! -e "$kurulu/.eski" -a ! -e "$kurulu/.yeni"
denetle "the reason is in the data folder's log" \
  grep -q "NAKRO $surum kurulamadı, kurulu sürüm korundu: kaldir.exe kullanımda" "$veri/gunluk/kurulum.txt"
yineGeldi() { [ "$(baslamalar "$guncel")" -gt "$once" ]; }
denetle "the installed version starts again" bekle 30 yineGeldi
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1

# ---- uninstall ---------------------------------------------------------------------------------
# The uninstaller runs from a copy of itself; its end shows in the program folder's.
wine "$kurulu/kaldir.exe" /S </dev/null >/dev/null 2>&1
denetle "the uninstaller removes the program folder" bekle 30 test ! -e "$kurulu"
denetle "and the Quorvin folder under Programs" test ! -e "$yerel/Programs/Quorvin"
denetle "and the shortcut" test ! -e "$kisayol"
denetle "and the uninstall entry" bash -c "! wine reg query '$anahtar' </dev/null >/dev/null 2>&1"
denetle "the data folder stays" test -f "$veri/config.php" -a -d "$veri/gunluk"

# ---- LUNET handles mailto: for the user ------------------------------------------------------------
komut='HKCU\Software\Classes\mailto\shell\open\command'
wine "$derleme/kurulum/lunet-$surum-kurulum.exe" /S </dev/null >/dev/null 2>&1
denetle "LUNET is the mailto handler" grep -qF '\Programs\Quorvin\LUNET\lunet.exe" "%1"' <<<"$(kayitSor "$komut")"
denetle "and offers itself for mailto in Default apps" \
  grep -qF 'Quorvin.lunet.mailto' <<<"$(kayitSor 'HKCU\Software\Quorvin\LUNET\Capabilities\URLAssociations')"
# A mail link opened by another program runs that command with the address. Wine's shell reads
# only the machine's classes (HKCU\Software\Classes is not merged into HKCR), so the command is run
# here as the shell would run it.
posta=$(sed -n 's/^ *(Default) *REG_SZ *"\(.*lunet\.exe\)" "%1"$/\1/p' <<<"$(kayitSor "$komut")")
rm -f "$gecici/tarayici.txt"
QUORVIN_BULUT_ADRES=http://127.0.0.1:9/ wine "$(unixYolu "$posta")" mailto:ali@example.com </dev/null >/dev/null 2>&1 &
yazmaSayfasi() { grep -qxF -- '--app=http://127.0.0.1:9/posta?yaz=mailto%3Aali%40example.com' "$gecici/tarayici.txt" 2>/dev/null; }
denetle "the registered mailto command opens LUNET's compose page" bekle 30 yazmaSayfasi
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1
wine "$yerel/Programs/Quorvin/LUNET/kaldir.exe" /S </dev/null >/dev/null 2>&1
bekle 30 test ! -e "$yerel/Programs/Quorvin/LUNET"
denetle "its uninstaller removes the registration" \
  bash -c "! wine reg query '$komut' </dev/null >/dev/null 2>&1 && ! wine reg query 'HKCU\Software\Classes\Quorvin.lunet.mailto' </dev/null >/dev/null 2>&1"
# Another program's handler that LUNET replaced comes back with the uninstall.
diger='"C:\Diger\posta.exe" "%1"'
wine reg add "$komut" /ve /t REG_SZ /d "$diger" /f </dev/null >/dev/null 2>&1
wine "$derleme/kurulum/lunet-$surum-kurulum.exe" /S </dev/null >/dev/null 2>&1
ustune() { grep -qF 'LUNET\lunet.exe" "%1"' <<<"$(kayitSor "$komut")"; }
denetle "LUNET takes over another program's mailto handler" ustune
wine "$yerel/Programs/Quorvin/LUNET/kaldir.exe" /S </dev/null >/dev/null 2>&1
bekle 30 test ! -e "$yerel/Programs/Quorvin/LUNET"
geriGeldi() {
  grep -qF "REG_SZ    $diger" <<<"$(kayitSor "$komut")" &&
    ! wine reg query 'HKCU\Software\Quorvin' </dev/null >/dev/null 2>&1
}
denetle "and its uninstaller gives it back" geriGeldi
bitir
