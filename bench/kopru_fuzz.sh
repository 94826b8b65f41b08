#!/usr/bin/env bash
# Builds the fuzz target of the page dispatcher (tests/fuzz/kopru_fuzz.cpp) with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs it for a bounded time. The dispatcher uses std::expected,
# which clang 14 cannot compile against libstdc++ 12, so it is built with g++ and driven by the
# mutation driver tests/fuzz/fuzz_surucu.cpp (seeds and dictionary as for libFuzzer).
#   bash bench/kopru_fuzz.sh [seconds, default 60] [parallel jobs, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
sure=${1:-60}
isler=${2:-1}
cikti=build/fuzz-kopru
mkdir -p "$cikti/korpus" "$cikti/cokmeler"

python3 tools/gom.py "$cikti/gomulu_veri.cpp" kopru.js=src/resources/kopru.js
# The dispatcher and the parts of core it uses (state file, log, folders, text and URL helpers).
kaynaklar=(src/bridge/kopru.cpp src/bridge/seri.cpp src/core/{url,metin,durum,gunluk,klasor,klasor_linux,json,havuz,sayfa,urun,bicim,dosya,dosya_linux,zaman,zaman_linux,ortam,ortam_linux,gorev,surec,surec_linux,platform,platform_linux}.cpp)
g++ -std=c++23 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -pthread \
  -I src -I tests tests/fuzz/fuzz_surucu.cpp tests/fuzz/kopru_fuzz.cpp "${kaynaklar[@]}" "$cikti/gomulu_veri.cpp" \
  -o "$cikti/kopru_fuzz"

# Seeds: one message a line.
tohum() { printf '%b' "$2" > "$cikti/korpus/$1"; }
tohum seri '{"t":"seri.ac","n":1,"port":"COM3","baud":9600.9}\n{"t":"seri.yaz","n":2,"k":1,"b64":"aGVsbG8="}\n{"t":"seri.kapat","n":3,"k":1}\n{"t":"seri.yaz","n":4,"k":1,"b64":"AA=="}\x01'
tohum metin '"{\\"t\\":\\"surum\\",\\"n\\":4}"\n{"t":"seri.liste","n":5}\n{"t":"dis","url":"mailto:a@b"}'
tohum ayar '{"t":"ayar.oku","n":1}\n{"t":"ayar.yaz","tamEkranBaslat":"true"}\n{"t":"okunmamis","n":-3.5}\n{"t":"pencere.tamekran","n":2}'
tohum kopma '{"t":"seri.ac","n":1,"port":"A"}\n{"t":"seri.ac","n":2,"port":"B"}\n{"t":"seri.yaz","k":2,"b64":"////"}\x03'

kayit="$cikti/son-calisma.txt"
sozluk="$PWD/tests/fuzz/kopru.dict"
: >"$kayit"
set +e
pids=()
for i in $(seq 1 "$isler"); do
  mkdir -p "$cikti/cokmeler/$i"
  (cd "$cikti" && UBSAN_OPTIONS=print_stacktrace=1:abort_on_error=1 ASAN_OPTIONS=abort_on_error=1 ./kopru_fuzz korpus "$sozluk" "$sure" "cokmeler/$i" "$i" >"is-$i.log" 2>&1) &
  pids+=($!)
done
durum=0
for p in "${pids[@]}"; do wait "$p" || durum=1; done
cat "$cikti"/is-*.log >>"$kayit"; rm -f "$cikti"/is-*.log
set -e
calisma=$(grep -o "stat::number_of_executed_units: *[0-9]*" "$kayit" | awk '{s+=$2} END {print s+0}' || true)
if [ $durum -eq 0 ] && ! grep -q 'ERROR: \|runtime error\|==ERROR' "$kayit"; then
  echo "çökme yok: $calisma çalıştırma, $sure s, $isler iş"
else
  echo "ÇÖKME: ayrıntı $kayit, girdiler $cikti/cokmeler/*/cokme-girdisi"
  grep -m5 'ERROR\|SUMMARY\|runtime error' "$kayit" || true
  exit 1
fi
