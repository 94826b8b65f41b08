#!/usr/bin/env bash
# Download + verify and ZIP unpacking against reference tools, measured in the same run.
#   download: indir (streams, hashes while writing, checks the digest) of a 200 MiB body from a
#             loopback server  vs  curl -o FILE  followed by  sha256sum FILE
#   unpack:   zipAc of a ~30 MB ZIP of a few hundred files  vs  unzip -q
# Uses what build/linux holds (build it first); builds nothing itself. Prints the median of
# TEKRAR runs of each side and the ratio ours / reference (below 1: ours is faster).
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVIN_BUILD_KLASORU:-$kok/build/linux}"
olcum="$build/testler/indirme_zip_olcum"
tekrar="${TEKRAR:-5}"
boyut_mib="${BOYUT_MIB:-200}"

for arac in curl sha256sum unzip; do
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
oran() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }
ortanca() { sort -g | awk '{a[NR]=$1} END {printf "%.3f", (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# ---- download + verify ------------------------------------------------------
mkfifo "$is_klasoru/girdi"
"$olcum" sunucu "$boyut_mib" <"$is_klasoru/girdi" >"$is_klasoru/port" &
sunucu_pid=$!
exec 3>"$is_klasoru/girdi"  # the server runs while this stays open
for _ in $(seq 50); do [ -s "$is_klasoru/port" ] && break; sleep 0.1; done
port=$(head -n1 "$is_klasoru/port")
adres="http://127.0.0.1:$port/paket.zip"
sha=$("$olcum" desen-sha "$boyut_mib")

curl_sha() { curl -s -o "$is_klasoru/curl.bin" "$adres" && sha256sum "$is_klasoru/curl.bin" | grep -q "^$sha "; }
bizim_indir() { "$olcum" indir "$adres" "$is_klasoru/bizim.bin" "$sha"; }

curl_sha && bizim_indir  # warm the page cache and check that both verify
: >"$is_klasoru/s1"; : >"$is_klasoru/s2"
for _ in $(seq "$tekrar"); do
    sure bizim_indir >>"$is_klasoru/s1"
    sure curl_sha >>"$is_klasoru/s2"
done
exec 3>&-
wait "$sunucu_pid" 2>/dev/null || true
sunucu_pid=""
bizim=$(ortanca <"$is_klasoru/s1")
ref=$(ortanca <"$is_klasoru/s2")
printf 'indirme+doğrulama %d MiB: indir %s s, curl -o + sha256sum %s s, oran %.2f\n' \
    "$boyut_mib" "$bizim" "$ref" "$(oran "$bizim" "$ref")"
rm -f "$is_klasoru"/*.bin

# ---- unpacking --------------------------------------------------------------
arsiv="$is_klasoru/paket.zip"
"$olcum" zip-yap "$arsiv"
girdi=$(unzip -Z1 "$arsiv" | wc -l)
mb=$(du -m "$arsiv" | cut -f1)
bizim_ac() { rm -rf "$is_klasoru/a"; "$olcum" zip-ac "$arsiv" "$is_klasoru/a"; }
unzip_ac() { rm -rf "$is_klasoru/b"; unzip -q "$arsiv" -d "$is_klasoru/b"; }
bizim_ac && unzip_ac
diff -r "$is_klasoru/a" "$is_klasoru/b" >/dev/null || { echo "açılan dosyalar farklı" >&2; exit 1; }
: >"$is_klasoru/s1"; : >"$is_klasoru/s2"
for _ in $(seq "$tekrar"); do
    sure bizim_ac >>"$is_klasoru/s1"
    sure unzip_ac >>"$is_klasoru/s2"
done
bizim=$(ortanca <"$is_klasoru/s1")
ref=$(ortanca <"$is_klasoru/s2")
printf 'zip açma %d MB, %d girdi: zipAc %s s, unzip -q %s s, oran %.2f\n' \
    "$mb" "$girdi" "$bizim" "$ref" "$(oran "$bizim" "$ref")"
