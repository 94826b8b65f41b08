#!/usr/bin/env bash
# The state file under abuse, with the real writer (tests/fixtures/durum_yazici):
#   kill -9 trials: a writer that changes "durum.json" without pause is killed at a random
#     moment, DENEME times; after each kill the file must be a whole JSON object. The same
#     trials against a writer that writes over the file in place (the control) show that the
#     method catches a torn file.
#   several writers at once: SUREC processes each add 1 to the port YAZMA times; writes
#     attempted, lost (attempted - final count), failed, and files found invalid by a writer
#     before its change; the time beside the same number of writes by one process.
# Usage: bash bench/durum_yazma.sh [linux|windows]   (DENEME=1000 SUREC=4 YAZMA=250)
# Builds nothing: it uses build/<preset>/testler. The Windows build runs under Wine.
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
hedef="${1:-linux}"
deneme="${DENEME:-1000}"
surec="${SUREC:-4}"
yazma="${YAZMA:-250}"
build="$kok/build/$hedef"
yazici="$build/testler/durum_yazici"
calistir=()
if [ "$hedef" = windows ]; then
    yazici="$yazici.exe"
    calistir=(wine)
    export WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
    wineserver -p </dev/null >/dev/null 2>&1 || true
fi
[ -f "$yazici" ] || { echo "önce derleyin: $yazici yok" >&2; exit 1; }
command -v python3 >/dev/null || { echo "eksik araç: python3" >&2; exit 1; }

is_klasoru="$(mktemp -d)"
trap 'rm -rf "$is_klasoru"' EXIT

# A folder as the program sees it (Wine: drive Z:).
klasor_adi() { if [ "$hedef" = windows ]; then echo "Z:$1"; else echo "$1"; fi; }

# 0 when the file is a JSON object, 1 otherwise; a missing file counts as whole (no write yet).
gecerli() {
    python3 - "$1" <<'EOF'
import json, os, sys
p = sys.argv[1]
if not os.path.exists(p):
    sys.exit(0)
try:
    sys.exit(0 if isinstance(json.load(open(p, encoding="utf-8")), dict) else 1)
except Exception:
    sys.exit(1)
EOF
}

# kill -9 trials of one mode; prints "valid invalid leftover-temporary-files".
oldurme_denemeleri() {
    local kip=$1 klasor="$is_klasoru/$1" gecersiz=0 i pid bekle
    mkdir -p "$klasor"
    for ((i = 0; i < deneme; i++)); do
        "${calistir[@]}" "$yazici" "$(klasor_adi "$klasor")" "$kip" >/dev/null 2>&1 &
        pid=$!
        # Linux: 0-20 ms into the writing; Wine starts a process in ~0.1 s, so its window is later.
        if [ "$hedef" = windows ]; then bekle=$(awk -v r=$RANDOM 'BEGIN {printf "%.3f", 0.15 + r % 200 / 1000}')
        else bekle=$(awk -v r=$RANDOM 'BEGIN {printf "%.3f", r % 21 / 1000}'); fi
        sleep "$bekle"
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        gecerli "$klasor/durum.json" || gecersiz=$((gecersiz + 1))
        # Invalid files would make every next trial invalid too: start the control afresh.
        [ "$kip" = yerinde ] && rm -f "$klasor/durum.json"
    done
    local artik
    artik=$(find "$klasor" -name 'durum.json.*.tmp' | wc -l)
    echo "$((deneme - gecersiz)) $gecersiz $artik"
}

echo "== kill -9 denemeleri ($hedef, $deneme deneme)"
read -r g b a < <(oldurme_denemeleri surekli)
echo "durumDegistir:           geçerli $g  geçersiz $b  kalan geçici dosya $a (sonraki yazma siler)"
read -r g2 b2 _ < <(oldurme_denemeleri yerinde)
echo "yerinde yazma (kontrol): geçerli $g2  geçersiz $b2"

# ---- several writers at once --------------------------------------------------------------
sure() {
    local bas son
    bas=$(date +%s.%N)
    "$@"
    son=$(date +%s.%N)
    awk -v a="$bas" -v b="$son" 'BEGIN {printf "%.3f", b - a}'
}

birlikte() {
    local klasor=$1 n=$2 her=$3 i
    local pids=()
    for ((i = 0; i < n; i++)); do
        "${calistir[@]}" "$yazici" "$(klasor_adi "$klasor")" say "$her" >"$klasor/cikti.$i" 2>&1 &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || true; done
}

echo "== aynı anda yazan süreçler ($hedef, $surec süreç × $yazma yazma)"
tekler=() cokler=()
for tur in 1 2 3; do
    # Alternate which side runs first.
    for taraf in $( ((tur % 2)) && echo "cok tek" || echo "tek cok"); do
        k="$is_klasoru/$taraf$tur"
        mkdir -p "$k"
        if [ "$taraf" = cok ]; then
            t=$(sure birlikte "$k" "$surec" "$yazma")
            cokler+=("$t")
            son=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get('port', 0))" "$k/durum.json")
            hata=0 bozuk=0
            for f in "$k"/cikti.*; do
                s=$(grep -o 'hata=[0-9]* bozuk=[0-9]*' "$f" || echo "hata=-1 bozuk=-1")
                hata=$((hata + $(echo "$s" | sed 's/hata=\([-0-9]*\).*/\1/')))
                bozuk=$((bozuk + $(echo "$s" | sed 's/.*bozuk=\([-0-9]*\)/\1/')))
            done
            gecerli "$k/durum.json" && dosya=geçerli || dosya=GEÇERSİZ
            echo "tur $tur: denenen $((surec * yazma))  kaybolan $((surec * yazma - son))  başarısız $hata  geçersiz görülen $bozuk  son dosya $dosya  ($t s)"
        else
            t=$(sure birlikte "$k" 1 "$((surec * yazma))")
            tekler+=("$t")
        fi
    done
done
ortanca() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
yayilim() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f-%.3f", a[1], a[NR]}'; }
oc=$(ortanca "${cokler[@]}") ot=$(ortanca "${tekler[@]}")
echo "süre: $surec süreç $oc s (aralık $(yayilim "${cokler[@]}")), tek süreç aynı sayıda yazma $ot s (aralık $(yayilim "${tekler[@]}")), oran $(awk -v a="$oc" -v b="$ot" 'BEGIN {printf "%.2f", a / b}')"
