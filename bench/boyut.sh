#!/usr/bin/env bash
# Size of the Windows release executables as shipped (stripped by the build; the symbols stay in
# <code>.exe.sembol), against the goal, and what weighs most in ravik.exe by its symbols.
#   bash bench/boyut.sh [goal in bytes=1500000] [lines of the heaviest=12]
set -euo pipefail
cd "$(dirname "$0")/.."
hedef=${1:-1500000}
satir=${2:-12}
cmake --build --preset windows --target ravik nakro >/dev/null
B=build/windows
nm=x86_64-w64-mingw32-nm
for exe in "$B"/*.exe; do
  b=$(stat -c %s "$exe")
  awk -v ad="$(basename "$exe")" -v b="$b" -v h="$hedef" \
    'BEGIN { printf "%-10s %9d bytes (%.2f MB, %.2f MiB)   / goal %.2f   %s\n", ad, b, b / 1e6, b / 1048576, b / h, b <= h ? "met" : "NOT met" }'
done
# The stripped file has no symbols; its debug file keeps them with their sizes.
if [ -f "$B/ravik.exe.sembol" ] && command -v "$nm" >/dev/null; then
  "$nm" -S --size-sort -C "$B/ravik.exe.sembol" 2>/dev/null | python3 -c '
import re, sys
satir = int(sys.argv[1])
kume, hepsi = {}, []
for s in sys.stdin:
    p = s.split(None, 3)
    if len(p) < 4 or p[2] not in "tTdDrRbB":
        continue
    n, ad = int(p[1], 16), p[3].strip()
    # By the name before its arguments: our functions take std:: types too.
    ad0 = re.sub(r"^(\S+ )?(typeinfo (name )?for |vtable for |guard variable for )?", "", ad.split("(")[0])
    if re.match(r"(std::|__gnu_cxx::|__cxxabiv1|_Unwind|__cxa_|__gxx|operator (new|delete)|d_|__cxa)", ad0): k = "libstdc++"
    elif ad0.startswith("nlohmann"): k = "nlohmann-json"
    elif re.match(r"(inflate|deflate|crc32|crc_|adler32|zcalloc|zcfree|_tr_|fixedtables)", ad0): k = "zlib"
    elif ad0.startswith("."): k = "sections (icons)"
    elif re.match(r"(_|mingw|pthread)", ad0): k = "C runtime"
    else: k = "the program"
    kume[k] = kume.get(k, 0) + n
    hepsi.append((n, ad))
top = sum(kume.values())
print("ravik.exe by its symbols (text and data, %.0f KB):" % (top / 1000))
for k, n in sorted(kume.items(), key=lambda x: -x[1]):
    print("  %-17s %7.0f KB  %4.1f %%" % (k, n / 1000, 100 * n / top))
print("heaviest symbols:")
for n, ad in sorted(hepsi, reverse=True)[:satir]:
    print("  %7.1f KB  %s" % (n / 1000, ad[:110]))
' "$satir"
fi
