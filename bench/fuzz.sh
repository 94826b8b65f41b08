#!/usr/bin/env bash
# Runs a fuzz target of the sanitizer build (address and undefined-behaviour sanitizers) for a
# bounded time from the corpus in tests/fuzz/korpus/<name>, with tests/fuzz/<name>.dict:
#   http_basi: the console server's request parsing and body handling (tests/fuzz/http_basi_fuzz.cpp)
#   kopru:     the page dispatcher (tests/fuzz/kopru_fuzz.cpp)
# Both are CMake targets driven by tests/fuzz/fuzz_surucu.cpp; ctest runs them for a few seconds.
#   bash bench/fuzz.sh [seconds, default 60] [parallel jobs, default 1] [http_basi|kopru, default http_basi]
set -euo pipefail
cd "$(dirname "$0")/.."
sure=${1:-60}
isler=${2:-1}
ad=${3:-http_basi}
B=build/linux-asan
cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan --target "${ad}_fuzz" >/dev/null
cikti=build/fuzz-$ad
mkdir -p "$cikti/cokmeler"

kayit="$cikti/son-calisma.txt"
: >"$kayit"
set +e
pids=()
for i in $(seq 1 "$isler"); do
  mkdir -p "$cikti/cokmeler/$i"
  (cd "$cikti" && UBSAN_OPTIONS=print_stacktrace=1:abort_on_error=1 ASAN_OPTIONS=abort_on_error=1 \
    "$OLDPWD/$B/testler/${ad}_fuzz" "$OLDPWD/tests/fuzz/korpus/$ad" "$OLDPWD/tests/fuzz/$ad.dict" "$sure" \
    "cokmeler/$i" "$i" >"is-$i.log" 2>&1) &
  pids+=($!)
done
durum=0
for p in "${pids[@]}"; do wait "$p" || durum=1; done
cat "$cikti"/is-*.log >>"$kayit"; rm -f "$cikti"/is-*.log
set -e
calisma=$(grep -o "stat::number_of_executed_units: *[0-9]*" "$kayit" | awk '{s+=$2} END {print s+0}' || true)
if [ $durum -eq 0 ] && ! grep -q 'ERROR: \|runtime error\|==ERROR' "$kayit"; then
  echo "çökme yok: $ad, $calisma çalıştırma, $sure s, $isler iş"
else
  echo "ÇÖKME: ayrıntı $kayit, girdiler $cikti/cokmeler/*/cokme-girdisi"
  grep -m5 'ERROR\|SUMMARY\|runtime error' "$kayit" || true
  exit 1
fi
