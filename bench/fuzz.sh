#!/usr/bin/env bash
# Builds the libFuzzer target of the console server's request parsing and body handling with
# clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a bounded time.
#   bash bench/fuzz.sh [seconds, default 60] [parallel jobs, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
sure=${1:-60}
isler=${2:-1}
cikti=build/fuzz
mkdir -p "$cikti/korpus" "$cikti/cokmeler"

clang++ -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I src tests/fuzz/http_basi_fuzz.cpp src/console/http_sunucu.cpp -o "$cikti/http_basi_fuzz"

# Seeds: a few well-formed exchanges (two leading bytes choose read size and body limit).
tohum() { printf '%b' "$2" > "$cikti/korpus/$1"; }
tohum get   '\x05\x00GET /ikon.png?v=1 HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n'
tohum post  '\x83\x00POST /bilgi HTTP/1.1\r\nHost: localhost:1\r\nX-Jeton: abc\r\nContent-Length: 9\r\n\r\n{"a":[1]}GET / HTTP/1.1\r\nHost: h\r\n\r\n'
tohum parca '\x02\x01POST //x// HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3;e=1\r\n{"b\r\n4\r\n":2}\r\n0\r\nT: 1\r\n\r\n'
tohum devam '\x10\x00POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n{}'
tohum eski  '\x01\x03\r\nGET http://h:1/a%20b HTTP/1.0\r\nConnection: close\r\n\r\n'

kayit="$cikti/son-calisma.txt"
sozluk="$PWD/tests/fuzz/http_basi.dict"
set +e
# Run inside the output folder: with several jobs libFuzzer writes its fuzz-N.log files there.
(cd "$cikti" && ./http_basi_fuzz korpus -dict="$sozluk" -max_total_time="$sure" -jobs="$isler" -workers="$isler" \
  -max_len=8192 -artifact_prefix=cokmeler/ -print_final_stats=1) >"$kayit" 2>&1
durum=$?
set -e
if [ "$isler" -gt 1 ]; then cat "$cikti"/fuzz-*.log >>"$kayit" 2>/dev/null; rm -f "$cikti"/fuzz-*.log; fi
calisma=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$kayit" | awk '{s+=$2} END {print s+0}')
if [ $durum -eq 0 ] && ! grep -q 'ERROR: \|deadly signal\|==ERROR' "$kayit"; then
  echo "çökme yok: $calisma çalıştırma, $sure s, korpus $(ls "$cikti/korpus" | wc -l) girdi"
else
  echo "ÇÖKME: ayrıntı $kayit, girdiler $cikti/cokmeler/"
  grep -m5 'ERROR\|SUMMARY\|deadly' "$kayit" || true
  exit 1
fi
