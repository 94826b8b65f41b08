#!/usr/bin/env bash
# Download + verify and ZIP unpacking against the strongest reference tools, in the same run.
#   download: indir (bounded, written beside the target, hashed on a thread of its own, digest
#             checked, renamed) of a BOYUT_MIB body from a loopback server
#               vs  a bare curl -o FILE (no digest at all)
#               vs  curl -o FILE then openssl dgst -sha256 FILE
#   unpack:   zipAc with 4 workers and with one, of a PHP-shaped ZIP (~30 MB, 1,118 entries;
#             and ~91 MB, 3,354 entries)  vs  bsdtar -xf  and  unzip -q
# Uses what build/linux holds (build it first); builds nothing itself. TEKRAR rounds; in each
# round every side runs once, the side that goes first rotating from round to round. Printed per
# side: the median and the spread (lowest-highest); per reference: the ratio of the medians and
# the spread of the ratios of the rounds (ours / reference in the same round; below 1: faster).
# HIZLI=1: one round of an 8 MiB download and the small archive (a check that it still runs).
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVIN_BUILD_KLASORU:-$kok/build/linux}"
olcum="${OLCUM:-$build/testler/indirme_zip_olcum}"
if [ "${HIZLI:-0}" = 1 ]; then
    tekrar=1 boyut_mib=8 olcekler=1
else
    tekrar="${TEKRAR:-9}" boyut_mib="${BOYUT_MIB:-100}" olcekler="${OLCEKLER:-1 3}"
fi

for arac in curl openssl unzip bsdtar; do
    command -v "$arac" >/dev/null || { echo "eksik araç: $arac" >&2; exit 1; }
done
[ -x "$olcum" ] || { echo "önce derleyin: $olcum yok" >&2; exit 1; }
echo "çekirdek: $(nproc), yük: $(cut -d' ' -f1-3 /proc/loadavg)"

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
ortanca() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
aralik() { sort -g | awk 'NR==1{a=$1} {b=$1} END {printf "%.3f-%.3f", a, b}'; }

# olc AD... : TEKRAR rounds of the named functions, the first one rotating; line i of s.AD is
# round i.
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
# satir ETIKET OURS REF...: both medians and spreads, the ratio of the medians and the spread of
# the ratios of the rounds.
satir() {
    local etiket=$1 biz=$2; shift 2
    local bm; bm=$(ortanca <"$is_klasoru/s.$biz")
    for ref in "$@"; do
        local rm_; rm_=$(ortanca <"$is_klasoru/s.$ref")
        local oranlar; oranlar=$(paste "$is_klasoru/s.$biz" "$is_klasoru/s.$ref" | awk '{printf "%.4f\n", $1 / $2}')
        printf '%s: %s %s s (%s) / %s %s s (%s): oran %.2f (turlar %s, ortanca %s)\n' "$etiket" \
            "$biz" "$bm" "$(aralik <"$is_klasoru/s.$biz")" "$ref" "$rm_" "$(aralik <"$is_klasoru/s.$ref")" \
            "$(awk -v a="$bm" -v b="$rm_" 'BEGIN {print a / b}')" "$(aralik <<<"$oranlar")" "$(ortanca <<<"$oranlar")"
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
curl_o() { curl -s -o "$is_klasoru/curl.bin" "$adres"; }
curl_o_openssl() {
    curl -s -o "$is_klasoru/dgst.bin" "$adres" &&
        openssl dgst -sha256 -r "$is_klasoru/dgst.bin" | grep -q "^$sha "
}

# Warm the page cache and check that all verify.
indir && curl_o && curl_o_openssl
openssl dgst -sha256 -r "$is_klasoru/curl.bin" | grep -q "^$sha " || { echo "curl yanlış indirdi" >&2; exit 1; }
olc indir curl_o curl_o_openssl
exec 3>&-
wait "$sunucu_pid" 2>/dev/null || true
sunucu_pid=""
satir "indirme+doğrulama $boyut_mib MiB" indir curl_o curl_o_openssl
rm -f "$is_klasoru"/*.bin

# ---- unpacking --------------------------------------------------------------
for olcek in $olcekler; do
    arsiv="$is_klasoru/paket$olcek.zip"
    "$olcum" zip-yap "$arsiv" "$olcek"
    girdi=$(unzip -Z1 "$arsiv" | wc -l)
    mb=$(du -m "$arsiv" | cut -f1)
    zipAc_4() { rm -rf "$is_klasoru/a"; "$olcum" zip-ac "$arsiv" "$is_klasoru/a" 4; }
    zipAc_1() { rm -rf "$is_klasoru/a1"; "$olcum" zip-ac "$arsiv" "$is_klasoru/a1" 1; }
    bsdtar_x() { rm -rf "$is_klasoru/c"; mkdir "$is_klasoru/c"; bsdtar -xf "$arsiv" -C "$is_klasoru/c"; }
    unzip_q() { rm -rf "$is_klasoru/b"; unzip -q "$arsiv" -d "$is_klasoru/b"; }
    zipAc_4 && zipAc_1 && bsdtar_x && unzip_q
    for k in a1 b c; do
        diff -r "$is_klasoru/a" "$is_klasoru/$k" >/dev/null || { echo "açılan dosyalar farklı ($k)" >&2; exit 1; }
    done
    olc zipAc_4 zipAc_1 bsdtar_x unzip_q
    satir "zip açma $mb MB, $girdi girdi" zipAc_4 bsdtar_x unzip_q
    satir "zip açma $mb MB, $girdi girdi" zipAc_1 bsdtar_x unzip_q
    rm -rf "$is_klasoru"/{a,a1,b,c} "$arsiv"
done
