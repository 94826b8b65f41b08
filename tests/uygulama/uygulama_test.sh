#!/usr/bin/env bash
# Sample hosted application with real PHP: its command line as the shell runs it, then its
# pages on PHP's built-in server on the loopback interface.
set -u

UYG="$(pwd)/uygulama"
[ -f "$UYG/dovel-router.php" ] || { echo "run from the repository root"; echo "0 passed, 1 failed"; exit 1; }
GECICI=$(mktemp -d)
SUNUCULAR=()
temizle() {
  for p in "${SUNUCULAR[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$GECICI"
}
trap temizle EXIT

GECTI=0
KALDI=0
# dene NAME COMMAND...: one check; the command's success passes it.
dene() {
  local ad=$1; shift
  if "$@"; then GECTI=$((GECTI + 1)); else KALDI=$((KALDI + 1)); echo "BAŞARISIZ: $ad" >&2; fi
}
icerir() { [[ "$1" == *"$2"* ]]; }
icermez() { [[ "$1" != *"$2"* ]]; }

# cli DATAFOLDER INPUT ARGS...: runs cli/masaustu.php as the shell does; sets CIKTI and CEVAP (last line).
cli() {
  local veri=$1 girdi=$2; shift 2
  CIKTI=$(cd "$UYG" && printf '%s' "$girdi" | env DOVEL_CONFIG="$veri/config.php" DOVEL_DEPO="$veri/depo" \
    DOVEL_URUN=ravik DOVEL_MASAUSTU_SURUM=2.2.0 \
    php -d display_errors=0 -d log_errors=1 -d error_log="$veri/php-hata.log" cli/masaustu.php "$@" 2>/dev/null)
  CEVAP=$(printf '%s\n' "$CIKTI" | tail -n 1)
}
# alan KEY: a key of the last answer (booleans as true/false, empty when it is no JSON object).
alan() {
  php -r '$j = json_decode($argv[1], true); $v = is_array($j) ? ($j[$argv[2]] ?? null) : null;
          echo is_bool($v) ? ($v ? "true" : "false") : (is_scalar($v) ? $v : "");' "$CEVAP" "$1"
}
# sql DBFILE QUERY: first column of the first row.
sql() { php -r '$p = new PDO("sqlite:" . $argv[1]); echo $p->query($argv[2])->fetchColumn();' "$1" "$2"; }

reddedildi() { # EXPECTED_TEXT DATAFOLDER
  [ "$(alan ok)" = false ] && icerir "$(alan mesaj)" "$1" && [ ! -e "$2/config.php" ] && [ ! -e "$2/depo/dovel.sqlite" ]
}

# ---- kur: refusals leave nothing behind ---------------------------------------
VERI="$GECICI/veri"
mkdir -p "$VERI"
while IFS='|' read -r ad girdi beklenen; do
  cli "$VERI" "$girdi" kur
  dene "kur reddeder: $ad" reddedildi "$beklenen" "$VERI"
done <<'TABLO'
kısa parola|{"kip":"masaustu","firma":"F","ad":"A","eposta":"a@b.com","parola":"12345"}|Parola en az 6 karakter
boşluk parola|{"kip":"masaustu","firma":"F","ad":"A","eposta":"a@b.com","parola":"        "}|Parola en az 6 karakter
5 iki baytlık harf|{"kip":"masaustu","firma":"F","ad":"A","eposta":"a@b.com","parola":"ğğğğğ"}|Parola en az 6 karakter
e-posta|{"kip":"masaustu","firma":"F","ad":"A","eposta":"a.b.com","parola":"123456"}|Geçerli bir e-posta
firma boş|{"kip":"masaustu","firma":"  ","ad":"A","eposta":"a@b.com","parola":"123456"}|Firma adı gerekli
ad yok|{"kip":"masaustu","firma":"F","eposta":"a@b.com","parola":"123456"}|Yönetici adı gerekli
ad metin değil|{"kip":"masaustu","firma":"F","ad":7,"eposta":"a@b.com","parola":"123456"}|Yönetici adı gerekli
JSON dizi|[1,2]|JSON nesnesi
JSON bozuk|{"firma":|JSON nesnesi
kip|{"kip":"bulut","firma":"F","ad":"A","eposta":"a@b.com","parola":"123456"}|kurulum kipi
TABLO

# ---- kur: success -------------------------------------------------------------
FIRMA='Kafe <Deniz> & Çay'
PAROLA='Çiğ köfte6'
cli "$VERI" "{\"kip\":\"masaustu\",\"urun\":\"ravik\",\"firma\":\" $FIRMA \",\"ad\":\"Ayşe Yılmaz\",\"eposta\":\"Ayse@Ornek.com.tr\",\"parola\":\"$PAROLA\",\"telefon\":\"\"}" kur
VT="$VERI/depo/dovel.sqlite"
dene "kur başarılı" [ "$(alan ok)" = true ]
dene "kur: ilerleme satırları, JSON son satırda" [ "$(printf '%s\n' "$CIKTI" | wc -l)" -gt 1 ]
dene "kur: config.php firma adını döndürür" [ "$(php -r '$c = include $argv[1]; echo $c["firma"];' "$VERI/config.php")" = "$FIRMA" ]
dene "kur: config.php parolayı içermez" icermez "$(cat "$VERI/config.php")" "$PAROLA"
dene "kur: parola yalnızca özet olarak" php -r '
  $p = new PDO("sqlite:" . $argv[1]);
  $o = $p->query("SELECT parola_ozeti FROM kullanicilar WHERE eposta = \"ayse@ornek.com.tr\"")->fetchColumn();
  exit(is_string($o) && $o !== $argv[2] && password_verify($argv[2], $o) ? 0 : 1);' "$VT" "$PAROLA"
dene "kur: örnek ürünler" [ "$(sql "$VT" 'SELECT COUNT(*) FROM urunler')" -gt 0 ]
cli "$VERI" '{"kip":"masaustu","firma":"B","ad":"B","eposta":"b@b.com","parola":"1234567"}' kur
dene "kur ikinci kez reddedilir" [ "$(alan ok)" = false -a "$(alan mesaj)" = "Kurulum zaten yapılmış." ]
dene "kur ikinci kez veriye dokunmaz" [ "$(sql "$VT" 'SELECT ad FROM firma')" = "$FIRMA" ]

# A database left without config.php is somebody's data: setup must not overwrite it.
ARTIK="$GECICI/artik"
mkdir -p "$ARTIK/depo"
echo "eski veri" > "$ARTIK/depo/dovel.sqlite"
cli "$ARTIK" '{"kip":"masaustu","firma":"F","ad":"A","eposta":"a@b.com","parola":"123456"}' kur
dene "kur var olan veritabanını ezmez" [ "$(alan ok)" = false -a "$(cat "$ARTIK/depo/dovel.sqlite")" = "eski veri" -a ! -e "$ARTIK/config.php" ]

# ---- yedek, vt-denetle, unknown operation -------------------------------------
YEDEK="$GECICI/yedekler/ravik-yedek.sqlite"
mkdir -p "$GECICI/yedekler"
for tur in ilk üzerine; do
  cli "$VERI" "{\"hedef\":\"$YEDEK\"}" yedek
  dene "yedek ($tur)" [ "$(alan ok)" = true -a "$(alan boyut)" = "$(stat -c %s "$YEDEK" 2>/dev/null)" ]
done
dene "yedek geçerli SQLite ve firmayı taşır" [ "$(head -c 15 "$YEDEK")" = "SQLite format 3" -a "$(sql "$YEDEK" 'SELECT ad FROM firma')" = "$FIRMA" ]
cli "$VERI" '{"hedef":"goreli.sqlite"}' yedek
dene "yedek göreli yolu reddeder" [ "$(alan ok)" = false -a ! -e "$UYG/goreli.sqlite" ]

cli "$VERI" '' vt-denetle
dene "vt-denetle sağlam" [ "$(alan ok)" = true -a "$(alan mesaj)" = "Veritabanı sağlam (ok)." ]
BOZUK="$GECICI/bozuk"
mkdir -p "$BOZUK/depo"
cp "$YEDEK" "$BOZUK/depo/dovel.sqlite"
# Garbage over the second page: the file still opens, its tables do not add up.
head -c 4096 /dev/urandom | dd of="$BOZUK/depo/dovel.sqlite" bs=4096 seek=1 conv=notrunc status=none
cli "$BOZUK" '{}' vt-denetle
dene "vt-denetle bozuk veritabanını bildirir" [ "$(alan ok)" = false -a -n "$(alan mesaj)" ]

cli "$VERI" '{}' --ayrinti bilinmez
dene "bilinmeyen işlem (son argüman)" [ "$(alan ok)" = false -a "$(alan mesaj)" = "Bilinmeyen işlem: bilinmez" ]

# ---- web pages on the built-in server ------------------------------------------
bosPort() { php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo substr(strrchr(stream_socket_get_name($s, false), ":"), 1);'; }
# sunucu DATAFOLDER PORT [NAME=VALUE...]: starts the server as the shell does and waits for it.
sunucu() {
  local veri=$1 port=$2; shift 2
  mkdir -p "$veri/depo/logs"
  (cd "$UYG" && exec env DOVEL_CONFIG="$veri/config.php" DOVEL_DEPO="$veri/depo" DOVEL_URUN=ravik \
    DOVEL_MASAUSTU_SURUM=2.2.0 "$@" php -d display_errors=0 -d log_errors=1 \
    -d error_log="$veri/depo/logs/php-hata.log" -S "127.0.0.1:$port" "$UYG/dovel-router.php" >/dev/null 2>&1) &
  SUNUCULAR+=($!)
  for _ in $(seq 100); do
    curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/favicon.ico" && return 0
    sleep 0.1
  done
  return 1
}

PORT=$(bosPort)
ADRES="http://127.0.0.1:$PORT"
KAVANOZ="$GECICI/cerez"
dene "sunucu açılır" sunucu "$VERI" "$PORT"
al() { curl -s --max-time 5 -b "$KAVANOZ" -c "$KAVANOZ" "$@"; }
# gonder PATH FIELDS...: posts a form with the page's current token, follows the redirect.
gonder() {
  local yol=$1; shift
  local belirtec
  belirtec=$(al "$ADRES/" | grep -o 'name="belirtec" value="[0-9a-f]*"' | head -n 1 | sed 's/.*value="//; s/"$//')
  SAYFA=$(al -L --data-urlencode "belirtec=$belirtec" "$@" "$ADRES$yol")
}

SAYFA=$(al "$ADRES/")
dene "giriş sayfası" icerir "$SAYFA" 'action="/giris"'
dene "firma adı kaçışlı" icerir "$SAYFA" 'Kafe &lt;Deniz&gt; &amp; Çay'
dene "altbilgide masaüstü sürümü" icerir "$SAYFA" 'Masaüstü 2.2.0'
dene "servis rozeti yok" icermez "$SAYFA" 'Servis modu'
dene "stil dosyası" [ "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$ADRES/statik/stil.css")" = "200 text/css; charset=utf-8" ]
for yol in /kod/ortak.php /cli/masaustu.php /statik/../kod/ortak.php /dovel-router.php; do
  dene "kaynak dosyası sunulmaz: $yol" [ "$(curl -s --path-as-is -o /dev/null -w '%{http_code}' "$ADRES$yol")" = 404 ]
done
dene "belirteçsiz form reddedilir" [ "$(al -o /dev/null -w '%{http_code}' --data-urlencode 'eposta=ayse@ornek.com.tr' --data-urlencode "parola=$PAROLA" "$ADRES/giris")" = 400 ]

gonder /giris --data-urlencode 'eposta=ayse@ornek.com.tr' --data-urlencode 'parola=yanlis-parola'
dene "yanlış parola" icerir "$SAYFA" 'E-posta adresi ya da parola hatalı.'
gonder /giris --data-urlencode 'eposta=Ayse@Ornek.com.tr' --data-urlencode "parola=$PAROLA"
dene "giriş ve satış ekranı" icerir "$SAYFA" 'Satışı tamamla'
dene "ürün listesi fiyatlı" icerir "$SAYFA" 'Türk kahvesi</span><strong>45,00 ₺'

CAY=$(sql "$VT" "SELECT id FROM urunler WHERE ad = 'Çay'")
KAHVE=$(sql "$VT" "SELECT id FROM urunler WHERE ad = 'Türk kahvesi'")
for u in "$CAY" "$CAY" "$KAHVE" 99999; do gonder /sepet -d islem=ekle -d "urun=$u"; done
gonder /sepet -d islem=azalt -d "urun=$KAHVE"
gonder /sepet -d islem=ekle -d "urun=$KAHVE"
dene "sepet toplamı (2 çay + 1 kahve)" icerir "$SAYFA" 'Toplam <strong>75,00 ₺'
gonder /satis
dene "satış kaydedildi" icerir "$SAYFA" 'Satış kaydedildi: No 1, toplam 75,00 ₺.'
dene "bugünün satışları" icerir "$SAYFA" '1 satış'
dene "satış veritabanında" [ "$(sql "$VT" 'SELECT toplam_kurus || "/" || (SELECT SUM(adet) FROM satis_kalemleri) FROM satislar')" = "7500/3" ]
gonder /satis
dene "boş sepet satılmaz" [ "$(sql "$VT" 'SELECT COUNT(*) FROM satislar')" = 1 ] 
dene "boş sepet uyarısı" icerir "$SAYFA" 'Sepet boş'
gonder /cikis
dene "çıkış" icerir "$SAYFA" 'action="/giris"'
gonder /satis
dene "çıkıştan sonra satış yok" [ "$(sql "$VT" 'SELECT COUNT(*) FROM satislar')" = 1 ]

GUNLUK=$(cat "$VERI"/depo/logs/uygulama-*.log 2>/dev/null)
for satir in 'KURULUM firma oluşturuldu' 'GİRİŞ başarısız: ayse@ornek.com.tr' 'GİRİŞ ayse@ornek.com.tr' 'SATIŞ No 1, toplam 75,00 ₺' 'ÇIKIŞ ayse@ornek.com.tr'; do
  dene "günlükte: $satir" icerir "$GUNLUK" "$satir"
done
dene "PHP hata günlüğü boş" [ ! -s "$VERI/depo/logs/php-hata.log" ]

# Service sign-in period, before setup.
YENI="$GECICI/yeni"
PORT2=$(bosPort)
dene "ikinci sunucu açılır" sunucu "$YENI" "$PORT2" DOVEL_SERVIS=1
SAYFA=$(curl -s --max-time 5 -w '%{http_code}' "http://127.0.0.1:$PORT2/")
dene "kurulum tamamlanmadı sayfası" icerir "$SAYFA" 'Kurulum tamamlanmadı'
dene "servis rozeti" icerir "$SAYFA" 'Servis modu'

echo "$GECTI passed, $KALDI failed"
[ "$KALDI" -eq 0 ]
