#!/usr/bin/env bash
# Download + verify and ZIP unpacking against the strongest reference tools, in the same run.
#   download: indir (streams, hashes while writing, checks the digest) of a 200 MiB body from a
#             loopback server  vs  curl -o FILE then openssl dgst -sha256 FILE
#                              vs  curl | tee FILE | openssl dgst -sha256 (one pass, as indir)
#   unpack:   zipAc of a ~30 MB ZIP of a few hundred files  vs  bsdtar -xf  and  unzip -q
# Uses what build/linux holds (build it first); builds nothing itself. TEKRAR runs of each side,
# the order of the sides rotating from run to run; prints the median, the spread (lowest to
# highest) and the ratio of medians ours / reference (below 1: ours is faster).
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVIN_BUILD_KLASORU:-$kok/build/linux}"
olcum="$build/testler/indirme_zip_olcum"
tekrar="${TEKRAR:-7}"
boyut_mib="${BOYUT_MIB:-200}"

for arac in curl openssl tee unzip bsdtar; do
    command -v "$arac" >/dev/null || { echo "eksik araç: $arac" >&2; exit 1; }
done
[ -x "$olcum" ] || { echo "önce derleyin: $olcum yok" >&2; exit 1; }

is_klasoru="$(mktemp -d)"
sunucu_pid=""
temizle() {
    [ -n "$sunucu_pid" ] && kill "$sunucu_pid" 2>/dev/null || true
    rm -rf "$is_klasoru"
}
trap temizle EXIT

# Seconds (with fractions) that one command takes.
sure() {
    local bas son
    bas=$(date +%s.%N)
    "$@" >/dev/null
    son=$(date +%s.%N)
    awk -v a="$bas" -v b="$son" 'BEGIN {printf "%.4f\n", b - a}'
}
ortanca() { sort -g "$1" | awk '{a[NR]=$1} END {printf "%.3f", (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
aralik() { sort -g "$1" | awk 'NR==1{a=$1} {b=$1} END {printf "%.3f-%.3f", a, b}'; }

# olc AD... : runs the named functions TEKRAR times each, the first one rotating, into s.AD.
olc() {
    local adlar=("$@") n=${#@} i k
    for ad in "${adlar[@]}"; do : >"$is_klasoru/s.$ad"; done
    for i in $(seq 0 $((tekrar - 1))); do
        for k in $(seq 0 $((n - 1))); do
            local ad=${adlar[$(((i + k) % n))]}
            sure "$ad" >>"$is_klasoru/s.$ad"
        done
    done
}
# satir ETIKET OURS REF...: one line per reference with both medians, spreads and the ratio.
satir() {
    local etiket=$1 biz=$2; shift 2
    local bm; bm=$(ortanca "$is_klasoru/s.$biz")
    for ref in "$@"; do
        local rm_; rm_=$(ortanca "$is_klasoru/s.$ref")
        printf '%s: %s %s s (%s), %s %s s (%s), oran %.2f\n' "$etiket" "$biz" "$bm" "$(aralik "$is_klasoru/s.$biz")" \
            "$ref" "$rm_" "$(aralik "$is_klasoru/s.$ref")" "$(awk -v a="$bm" -v b="$rm_" 'BEGIN {print a / b}')"
    done
}

# ---- download + verify ------------------------------------------------------
mkfifo "$is_klasoru/girdi"
"$olcum" sunucu "$boyut_mib" <"$is_klasoru/girdi" >"$is_klasoru/port" &
sunucu_pid=$!
exec 3>"$is_klasoru/girdi"  # the server runs while this stays open
for _ in $(seq 50); do [ -s "$is_klasoru/port" ] && break; sleep 0.1; done
port=$(head -n1 "$is_klasoru/port")
adres="http://127.0.0.1:$port/paket.zip"
sha=$("$olcum" desen-sha "$boyut_mib")

indir() { "$olcum" indir "$adres" "$is_klasoru/bizim.bin" "$sha"; }
curl_o_openssl() {
    curl -s -o "$is_klasoru/curl.bin" "$adres" &&
        openssl dgst -sha256 -r "$is_klasoru/curl.bin" | grep -q "^$sha "
}
curl_tee_openssl() {
    curl -s "$adres" | tee "$is_klasoru/tee.bin" | openssl dgst -sha256 -r | grep -q "^$sha "
}

indir && curl_o_openssl && curl_tee_openssl  # warm the page cache and check that all verify
olc indir curl_o_openssl curl_tee_openssl
exec 3>&-
wait "$sunucu_pid" 2>/dev/null || true
sunucu_pid=""
satir "indirme+doğrulama $boyut_mib MiB" indir curl_o_openssl curl_tee_openssl
rm -f "$is_klasoru"/*.bin

# ---- unpacking --------------------------------------------------------------
arsiv="$is_klasoru/paket.zip"
"$olcum" zip-yap "$arsiv"
girdi=$(unzip -Z1 "$arsiv" | wc -l)
mb=$(du -m "$arsiv" | cut -f1)
zipAc() { rm -rf "$is_klasoru/a"; "$olcum" zip-ac "$arsiv" "$is_klasoru/a"; }
bsdtar_x() { rm -rf "$is_klasoru/c"; mkdir "$is_klasoru/c"; bsdtar -xf "$arsiv" -C "$is_klasoru/c"; }
unzip_q() { rm -rf "$is_klasoru/b"; unzip -q "$arsiv" -d "$is_klasoru/b"; }
zipAc && bsdtar_x && unzip_q
diff -r "$is_klasoru/a" "$is_klasoru/b" >/dev/null || { echo "açılan dosyalar farklı (unzip)" >&2; exit 1; }
diff -r "$is_klasoru/a" "$is_klasoru/c" >/dev/null || { echo "açılan dosyalar farklı (bsdtar)" >&2; exit 1; }
olc zipAc bsdtar_x unzip_q
satir "zip açma $mb MB, $girdi girdi" zipAc bsdtar_x unzip_q
