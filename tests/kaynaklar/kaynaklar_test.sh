#!/usr/bin/env bash
# Resources of the product executables (icon group, version block) and the
# console icon, read back with tools that know nothing of our generators.
set -u

kok="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
linuxKlasoru="${QUORVIN_BUILD_KLASORU:-$kok/build/linux}"
windowsKlasoru="${QUORVIN_WINDOWS_KLASORU:-$kok/build/windows}"
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT

gecen=0
kalan=0
sonuc() {  # sonuc AD AYRINTI (no detail: passed)
  local ayrinti="$2"
  if [ -z "$ayrinti" ]; then
    gecen=$((gecen + 1)); echo "ok    $1"
  else
    kalan=$((kalan + 1)); echo "FAIL  $1"; printf '%s\n' "$ayrinti" | sed 's/^/      /'
  fi
}

# PNG checks: size, 8-bit RGBA, the image data inflates and unfilters, corners
# transparent; with a colour, the plate left of the glyph is in that colour and
# some glyph pixels are white.
pngDenetle() {  # pngDenetle DOSYA BOYUT [RENK]
  python3 - "$@" <<'PY'
import struct, sys, zlib
yol, boyut = sys.argv[1], int(sys.argv[2])
renk = sys.argv[3] if len(sys.argv) > 3 else None
hatalar = []
try:
    b = open(yol, "rb").read()
except OSError as e:
    print(e); sys.exit()
if b[:8] != b"\x89PNG\r\n\x1a\n":
    print("no PNG signature"); sys.exit()
o, idat, ihdr = 8, b"", None
while o < len(b):
    n, = struct.unpack_from(">I", b, o)
    tur, veri = b[o + 4:o + 8], b[o + 8:o + 8 + n]
    if zlib.crc32(tur + veri) != struct.unpack_from(">I", b, o + 8 + n)[0]:
        hatalar.append("bad CRC in %s" % tur)
    if tur == b"IHDR": ihdr = struct.unpack(">IIBBBBB", veri)
    if tur == b"IDAT": idat += veri
    o += 12 + n
if not ihdr:
    print("no IHDR"); sys.exit()
g, y, derinlik, tip = ihdr[:4]
if (g, y, derinlik, tip) != (boyut, boyut, 8, 6):
    print("IHDR %dx%d depth %d colour type %d, want %dx%d 8-bit RGBA" % (g, y, derinlik, tip, boyut, boyut))
    sys.exit()
ham = zlib.decompress(idat)
adim = g * 4
if len(ham) != y * (adim + 1):
    print("image data is %d bytes, want %d" % (len(ham), y * (adim + 1))); sys.exit()
satirlar, onceki = [], bytearray(adim)
for j in range(y):
    f, s = ham[j * (adim + 1)], bytearray(ham[j * (adim + 1) + 1:(j + 1) * (adim + 1)])
    for i in range(adim):
        a = s[i - 4] if i >= 4 else 0
        u = onceki[i]
        c = onceki[i - 4] if i >= 4 else 0
        if f == 1: s[i] = (s[i] + a) & 255
        elif f == 2: s[i] = (s[i] + u) & 255
        elif f == 3: s[i] = (s[i] + (a + u) // 2) & 255
        elif f == 4:
            p = a + u - c
            pa, pb, pc = abs(p - a), abs(p - u), abs(p - c)
            s[i] = (s[i] + (a if pa <= pb and pa <= pc else u if pb <= pc else c)) & 255
        elif f != 0:
            print("unknown filter %d" % f); sys.exit()
    satirlar.append(s); onceki = s
piksel = lambda x, yy: tuple(satirlar[yy][x * 4:x * 4 + 4])
for x, yy in ((0, 0), (g - 1, 0), (0, y - 1), (g - 1, y - 1)):
    if piksel(x, yy)[3] != 0:
        hatalar.append("corner %d,%d is not transparent" % (x, yy))
if renk:
    ist = [int(renk[i:i + 2], 16) for i in (1, 3, 5)]
    p = piksel(g // 6, y // 2)
    if p[3] != 255 or max(abs(p[k] - ist[k]) for k in range(3)) > 24:
        hatalar.append("plate pixel %s, want about %s" % (p, renk))
    if not any(piksel(x, yy)[:4] == (255, 255, 255, 255) for yy in range(y // 4, 3 * y // 4) for x in range(g)):
        hatalar.append("no white glyph pixel")
if hatalar:
    print("\n".join(hatalar))
PY
}

# The version resource as lines: fixed versions, then each string of each
# table, then the translations.
surumBlogu() {  # surumBlogu HAM_KAYNAK
  python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read()
hiza = lambda o: (o + 3) & ~3
def dugum(o):
    uzunluk, degerUzunlugu, tur = struct.unpack_from("<HHH", b, o)
    son = o + 6
    while b[son:son + 2] != b"\0\0": son += 2
    ad = b[o + 6:son].decode("utf-16-le")
    d = hiza(son + 2)
    n = degerUzunlugu * 2 if tur == 1 else degerUzunlugu
    deger = b[d:d + n]
    cocuklar, c = [], hiza(d + n)
    while c < o + uzunluk:
        cocuk, sonraki = dugum(c)
        cocuklar.append(cocuk)
        c = hiza(sonraki)
    return (ad, tur, deger, cocuklar), o + uzunluk
(ad, _, sabit, cocuklar), _ = dugum(0)
print("anahtar %s" % ad)
if len(sabit) >= 52:
    imza, _, dms, dls, ums, uls = struct.unpack_from("<IIIIII", sabit)
    v = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    print("imza %08X" % imza)
    print("FILEVERSION %s" % v(dms, dls))
    print("PRODUCTVERSION %s" % v(ums, uls))
for ad, _, _, altlar in cocuklar:
    if ad == "StringFileInfo":
        for tablo, _, _, degerler in altlar:
            print("tablo %s" % tablo)
            for anahtar, _, deger, _ in degerler:
                print("%s=%s" % (anahtar, deger.decode("utf-16-le").rstrip("\0")))
    elif ad == "VarFileInfo":
        for anahtar, _, deger, _ in altlar:
            for i in range(0, len(deger) - 3, 4):
                dil, sayfa = struct.unpack_from("<HH", deger, i)
                print("%s %04X,%d" % (anahtar, dil, sayfa))
PY
}

# ---- console icon --------------------------------------------------------------
for klasor in "$linuxKlasoru" "$windowsKlasoru"; do
  [ -d "$klasor" ] || continue
  sonuc "console icon is a 512x512 RGBA PNG ($klasor)" "$(pngDenetle "$klasor/kaynaklar/ikon.png" 512)"
done

# ---- product executables ---------------------------------------------------------
declare -A urunAdi=([ravik]="RAVIK Kasa" [nakro]="NAKRO" [dovel]="DOVEL Masaüstü" [lunet]="LUNET")
declare -A urunRengi=([ravik]="#e21e26" [nakro]="#e21e26" [dovel]="#e21e26" [lunet]="#0a0f1c")

if [ ! -d "$windowsKlasoru" ]; then
  echo "skip: no Windows build in $windowsKlasoru"
else
  for kod in ravik nakro dovel lunet; do
    exe="$windowsKlasoru/$kod.exe"
    if [ ! -f "$exe" ]; then
      sonuc "$kod: executable" "$exe is missing"
      continue
    fi
    liste="$(wrestool -l "$exe" 2>&1)"

    # Icon group 1: the seven sizes at 32 bits, each image readable.
    ayrinti="$(
      grep -q -- '--type=14 --name=1 --language=1055 ' <<<"$liste" || echo "no group icon 1 (language 1055): $liste"
      if wrestool -x -t 14 -n 1 -o "$gecici/$kod.ico" "$exe" 2>"$gecici/hata"; then
        boyutlar="$(icotool -l "$gecici/$kod.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2@\3/p' | tr '\n' ' ')"
        [ "$boyutlar" = "16x16@32 24x24@32 32x32@32 48x48@32 64x64@32 128x128@32 256x256@32 " ] \
          || echo "icon sizes: '$boyutlar'"
        mkdir -p "$gecici/$kod"
        icotool -x -o "$gecici/$kod" "$gecici/$kod.ico" 2>&1 || echo "icotool cannot read the images"
        for b in 16 24 32 48 64 128 256; do
          png="$(ls "$gecici/$kod"/*_"$b"x"$b"x32.png 2>/dev/null | head -1)"
          if [ -z "$png" ]; then echo "no ${b}px image extracted"; continue; fi
          pngDenetle "$png" "$b" "${urunRengi[$kod]}" | sed "s/^/${b}px: /"
        done
      else
        cat "$gecici/hata"
      fi
    )"
    sonuc "$kod: icon group 1 with 7 sizes at 32 bpp in ${urunRengi[$kod]}" "$ayrinti"

    # Version block 1.
    ayrinti="$(
      grep -q -- '--type=16 --name=1 --language=1055 ' <<<"$liste" || echo "no version resource 1 (language 1055)"
      if wrestool -x --raw -t 16 -n 1 -o "$gecici/$kod.surum" "$exe" 2>"$gecici/hata"; then
        diff <(printf '%s\n' \
          "anahtar VS_VERSION_INFO" "imza FEEF04BD" "FILEVERSION 2.2.0.0" "PRODUCTVERSION 2.2.0.0" \
          "tablo 041F04B0" \
          "CompanyName=Quorvin" \
          "FileDescription=${urunAdi[$kod]}" \
          "FileVersion=2.2.0" \
          "InternalName=$kod" \
          "OriginalFilename=$kod.exe" \
          "ProductName=${urunAdi[$kod]}" \
          "ProductVersion=2.2.0" \
          "Translation 041F,1200") \
          <(surumBlogu "$gecici/$kod.surum" 2>&1)
      else
        cat "$gecici/hata"
      fi
    )"
    sonuc "$kod: version block" "$ayrinti"

    # The application manifest (RT_MANIFEST 24, id 1), read as XML.
    ayrinti="$(
      if wrestool -x --raw -t 24 -n 1 -o "$gecici/$kod.manifest" "$exe" 2>"$gecici/hata"; then
        python3 - "$gecici/$kod.manifest" <<'PY'
import sys
import xml.etree.ElementTree as ET
try:
    kok = ET.parse(sys.argv[1]).getroot()
except Exception as e:
    print("not XML: %s" % e); sys.exit()
tum = list(kok.iter())
def bul(yerel, **oz):
    return [e for e in tum if e.tag.split("}")[-1] == yerel and all(e.get(k) == v for k, v in oz.items())]
if not bul("requestedExecutionLevel", level="asInvoker"):
    print("no requestedExecutionLevel asInvoker")
if not bul("supportedOS", Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
    print("Windows 10/11 is not a supported OS")
if [e.text for e in bul("dpiAwareness")] != ["PerMonitorV2"]:
    print("dpiAwareness is not PerMonitorV2")
if [e.text for e in bul("longPathAware")] != ["true"]:
    print("not long path aware")
cc = [e for e in bul("assemblyIdentity", name="Microsoft.Windows.Common-Controls")]
if not cc or cc[0].get("version") != "6.0.0.0" or cc[0].get("publicKeyToken") != "6595b64144ccf1df":
    print("no dependency on Common Controls 6")
PY
      else
        echo "no manifest resource: $(cat "$gecici/hata")"
      fi
    )"
    sonuc "$kod: manifest (asInvoker, Windows 10/11, per-monitor-v2 DPI, long paths, Common Controls 6)" "$ayrinti"

    # A release executable carries no symbol table; its symbols lie beside it.
    if grep -qs '^CMAKE_BUILD_TYPE:STRING=Release$' "$windowsKlasoru/CMakeCache.txt"; then
      sonuc "$kod: stripped, symbols in $kod.exe.sembol" "$(python3 - "$exe" "$exe.sembol" <<'PY'
import os, struct, sys
exe, sembol = sys.argv[1], sys.argv[2]
b = open(exe, "rb").read()
pe, = struct.unpack_from("<I", b, 0x3C)
sayi, = struct.unpack_from("<I", b, pe + 4 + 12)
if sayi:
    print("COFF symbol table with %d symbols" % sayi)
if not os.path.isfile(sembol) or os.path.getsize(sembol) == 0:
    print("no symbol file beside it")
if os.path.basename(sembol).encode() + b"\0" not in b:
    print("no debug link to the symbol file")
PY
)"
    fi
  done

  # Each program carries its own icon, not a copy of another product's.
  if [ -f "$windowsKlasoru/ravik.exe" ] && [ -f "$windowsKlasoru/nakro.exe" ]; then
    for kod in ravik nakro; do
      wrestool -x -t 14 -n 1 -o "$gecici/ayri_$kod.ico" "$windowsKlasoru/$kod.exe" 2>/dev/null
    done
    sonuc "products of the same colour still differ in their icon" \
      "$(cmp -s "$gecici/ayri_ravik.ico" "$gecici/ayri_nakro.ico" && echo "ravik and nakro carry the same icon")"
  fi
fi

echo "$gecen passed, $kalan failed"
[ "$kalan" -eq 0 ]
