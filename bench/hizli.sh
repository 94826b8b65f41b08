#!/usr/bin/env bash
# Every benchmark script once with small figures, so that none can rot: it only has to run to
# its end. The benchmark programs and fuzz targets themselves are ctest tests (labels "olcum",
# "fuzz"). Needs build/linux and build/windows built; run by scripts/testler.sh.
#   bash bench/hizli.sh
set -uo pipefail
cd "$(dirname "$0")/.."
sonuc=0
kayitlar=$(mktemp -d)
trap 'rm -rf "$kayitlar"' EXIT

kos() {
  local ad=$1; shift
  local bas=$SECONDS
  if "$@" >"$kayitlar/$ad" 2>&1; then
    echo "ölçüm $ad: çalıştı ($((SECONDS - bas)) s)"
  else
    echo "!! ölçüm $ad başarısız:"
    tail -20 "$kayitlar/$ad"
    sonuc=1
  fi
}

kos seri_hiz bash bench/seri_hiz.sh 1 20 1
kos konsol_yuk env WRK_SURE=1 WRK_TUR=1 bash bench/konsol_yuk.sh linux 2 200
kos gunluk_kuyruk bash bench/gunluk_kuyruk.sh 8 1
kos boyut bash bench/boyut.sh
kos kopru_olcum env ADET=2000 TUR=1 bash bench/kopru_olcum.sh linux
kos durum_yazma env DENEME=3 SUREC=2 YAZMA=5 bash bench/durum_yazma.sh linux
kos konsol_sel env ISCI=2 YAVAS=2 TUTAN=50 CAGRI=3 bash bench/konsol_sel.sh linux 1
kos indirme_zip env TEKRAR=1 BOYUT_MIB=2 OLCEKLER=0 bash bench/indirme_zip.sh
kos pencere_acilis env KOPRU_TUR=1 bash bench/pencere_acilis.sh 1
kos geri_donus bash bench/geri_donus.sh 1
if [ -d tests/sayfa/node_modules ]; then
  kos kopru_patlama bash bench/kopru_olcum.sh sayfa
fi
exit $sonuc
