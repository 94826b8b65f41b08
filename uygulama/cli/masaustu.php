<?php
// Command line of the desktop shell: php cli/masaustu.php <operation>, a JSON object on
// standard input, the answer as one JSON object on the last line of standard output.
declare(strict_types=1);

// Warnings must never land after the answer line.
ini_set('display_errors', 'stderr');
require __DIR__ . '/../kod/ortak.php';

$GLOBALS['cevapYazildi'] = false;

function cevapYaz(array $cevap): void
{
    $GLOBALS['cevapYazildi'] = true;
    echo json_encode($cevap, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE), "\n";
}

function ilerleme(string $metin): void
{
    echo $metin, "\n";
}

register_shutdown_function(function (): void {
    if (!$GLOBALS['cevapYazildi']) {
        $hata = error_get_last();
        echo "\n";
        cevapYaz(['ok' => false, 'mesaj' => 'Beklenmeyen hata: ' . ($hata['message'] ?? 'bilinmiyor')]);
    }
});

function istekOku(): array
{
    $metin = (defined('STDIN') && !stream_isatty(STDIN)) ? trim((string) stream_get_contents(STDIN)) : '';
    if ($metin === '' || $metin === 'null') {
        return [];
    }
    $istek = json_decode($metin, true);
    if (!is_array($istek) || (array_is_list($istek) && $istek !== [])) {
        throw new Red('Geçersiz istek: standart girişte bir JSON nesnesi bekleniyordu.');
    }
    return $istek;
}

function alan(array $istek, string $anahtar): string
{
    return is_string($istek[$anahtar] ?? null) ? trim($istek[$anahtar]) : '';
}

function kur(array $istek): array
{
    $configYolu = configYolu();
    $depo = depoYolu();
    if ($configYolu === '' || $depo === '') {
        throw new Red('Ortam eksik: DOVEL_CONFIG ve DOVEL_DEPO tanımlı olmalı.');
    }
    if (file_exists($configYolu)) {
        throw new Red('Kurulum zaten yapılmış.');
    }

    $kip = alan($istek, 'kip');
    if ($kip !== '' && $kip !== 'masaustu') {
        throw new Red('Desteklenmeyen kurulum kipi: ' . $kip);
    }
    $a = [];
    foreach (['urun', 'firma', 'ad', 'eposta', 'parola', 'telefon'] as $anahtar) {
        $a[$anahtar] = alan($istek, $anahtar);
        if (!preg_match('//u', $a[$anahtar])) {
            throw new Red('Geçersiz karakter kodlaması: metinler UTF-8 olmalı.');
        }
    }
    $a['urun'] = $a['urun'] !== '' ? $a['urun'] : ortam('DOVEL_URUN');
    $a['eposta'] = strtolower($a['eposta']);

    $hatalar = [];
    if ($a['firma'] === '') {
        $hatalar[] = 'Firma adı gerekli.';
    } elseif (karakterSayisi($a['firma']) > 120) {
        $hatalar[] = 'Firma adı en çok 120 karakter olabilir.';
    }
    if ($a['ad'] === '') {
        $hatalar[] = 'Yönetici adı gerekli.';
    } elseif (karakterSayisi($a['ad']) > 120) {
        $hatalar[] = 'Yönetici adı en çok 120 karakter olabilir.';
    }
    if (filter_var($a['eposta'], FILTER_VALIDATE_EMAIL) === false) {
        $hatalar[] = 'Geçerli bir e-posta adresi gerekli.';
    }
    if (karakterSayisi($a['parola']) < 6) {
        $hatalar[] = 'Parola en az 6 karakter olmalı.';
    } elseif (strlen($a['parola']) > 72) {
        // bcrypt would silently ignore the rest.
        $hatalar[] = 'Parola en çok 72 bayt olabilir.';
    }
    if ($a['telefon'] !== '' && !preg_match('/^[0-9 +()\-]{3,30}$/', $a['telefon'])) {
        $hatalar[] = 'Telefon numarası yalnızca rakam, boşluk, +, - ve parantez içerebilir.';
    }
    foreach (['firma', 'ad'] as $anahtar) {
        if (preg_match('/[\x00-\x1F\x7F]/', $a[$anahtar])) {
            $hatalar[] = 'Ad alanlarında satır sonu ya da denetim karakteri olamaz.';
            break;
        }
    }
    if ($hatalar) {
        throw new Red('Kurulum yapılmadı: ' . implode(' ', $hatalar));
    }

    if (!klasorHazirla($depo) || !klasorHazirla(yolBirlestir($depo, 'logs'))) {
        throw new Red('Veri klasörü oluşturulamadı: ' . $depo);
    }
    if (!klasorHazirla(dirname($configYolu))) {
        throw new Red('Yapılandırma klasörü oluşturulamadı: ' . dirname($configYolu));
    }

    // Two setups at once would both find no config.php.
    $kilitYolu = yolBirlestir($depo, 'kurulum.kilit');
    $kilit = fopen($kilitYolu, 'c');
    if ($kilit === false || !flock($kilit, LOCK_EX | LOCK_NB)) {
        throw new Red('Kurulum şu anda başka bir işlemde sürüyor; biraz sonra yeniden deneyin.');
    }
    try {
        if (file_exists($configYolu)) {
            throw new Red('Kurulum zaten yapılmış.');
        }
        $vt = vtYolu();
        if (file_exists($vt)) {
            throw new Red('Veri klasöründe bir veritabanı zaten var: ' . $vt
                . '. Kurulum var olan veriyi silmez; dosyayı başka bir yere taşıyıp yeniden deneyin.');
        }

        // Built aside and renamed, so a failed setup leaves no half database behind.
        $gecici = $vt . '.kurulum';
        @unlink($gecici);
        ilerleme('Veritabanı oluşturuluyor...');
        try {
            vtOlustur($gecici, $a);
        } catch (Throwable $t) {
            @unlink($gecici);
            throw $t;
        }
        if (!rename($gecici, $vt)) {
            @unlink($gecici);
            throw new Red('Veritabanı yerine konamadı: ' . $vt);
        }

        ilerleme('Yapılandırma yazılıyor...');
        $cfg = [
            'firma' => $a['firma'],
            'urun' => $a['urun'],
            'kip' => 'masaustu',
            'veritabani' => $vt,
            'kurulum_zamani' => date('c'),
            'uygulama_surum' => UYGULAMA_SURUM,
        ];
        $icerik = "<?php\n// Written once by the setup; holds no password.\nreturn " . var_export($cfg, true) . ";\n";
        if (!dosyaYaz($configYolu, $icerik)) {
            @unlink($vt);
            throw new Red('Yapılandırma dosyası yazılamadı: ' . $configYolu);
        }
    } finally {
        flock($kilit, LOCK_UN);
        fclose($kilit);
        @unlink($kilitYolu);
    }

    gunluk('KURULUM firma oluşturuldu: ' . $a['firma'] . ', yönetici ' . $a['eposta']);
    return [
        'ok' => true,
        'mesaj' => 'Kurulum tamamlandı: ' . $a['firma'] . '. Yönetici girişi: ' . $a['eposta'],
        'firma' => $a['firma'],
        'eposta' => $a['eposta'],
    ];
}

function vtOlustur(string $yol, array $a): void
{
    $simdi = date('Y-m-d H:i:s');
    $pdo = vtAc($yol);
    $pdo->exec(<<<'SQL'
        CREATE TABLE firma (
            id INTEGER PRIMARY KEY CHECK (id = 1),
            ad TEXT NOT NULL,
            telefon TEXT NOT NULL DEFAULT '',
            urun TEXT NOT NULL DEFAULT '',
            olusturma TEXT NOT NULL
        );
        CREATE TABLE kullanicilar (
            id INTEGER PRIMARY KEY,
            ad TEXT NOT NULL,
            eposta TEXT NOT NULL UNIQUE,
            parola_ozeti TEXT NOT NULL,
            rol TEXT NOT NULL DEFAULT 'yonetici',
            aktif INTEGER NOT NULL DEFAULT 1,
            olusturma TEXT NOT NULL,
            son_giris TEXT
        );
        CREATE TABLE urunler (
            id INTEGER PRIMARY KEY,
            ad TEXT NOT NULL,
            fiyat_kurus INTEGER NOT NULL CHECK (fiyat_kurus >= 0),
            aktif INTEGER NOT NULL DEFAULT 1,
            sira INTEGER NOT NULL DEFAULT 0
        );
        CREATE TABLE satislar (
            id INTEGER PRIMARY KEY,
            tarih TEXT NOT NULL,
            kullanici_id INTEGER NOT NULL REFERENCES kullanicilar(id),
            toplam_kurus INTEGER NOT NULL
        );
        CREATE TABLE satis_kalemleri (
            id INTEGER PRIMARY KEY,
            satis_id INTEGER NOT NULL REFERENCES satislar(id) ON DELETE CASCADE,
            urun_id INTEGER REFERENCES urunler(id),
            urun_adi TEXT NOT NULL,
            adet INTEGER NOT NULL CHECK (adet > 0),
            birim_kurus INTEGER NOT NULL
        );
        CREATE INDEX satislar_tarih ON satislar(tarih);
        CREATE INDEX satis_kalemleri_satis ON satis_kalemleri(satis_id);
        SQL);
    $pdo->exec('PRAGMA user_version = ' . VT_SURUM);

    $pdo->beginTransaction();
    $pdo->prepare('INSERT INTO firma (id, ad, telefon, urun, olusturma) VALUES (1, ?, ?, ?, ?)')
        ->execute([$a['firma'], $a['telefon'], $a['urun'], $simdi]);
    $pdo->prepare('INSERT INTO kullanicilar (ad, eposta, parola_ozeti, olusturma) VALUES (?, ?, ?, ?)')
        ->execute([$a['ad'], $a['eposta'], password_hash($a['parola'], PASSWORD_DEFAULT), $simdi]);
    $urunEkle = $pdo->prepare('INSERT INTO urunler (ad, fiyat_kurus, sira) VALUES (?, ?, ?)');
    $ornekler = [['Çay', 1500], ['Türk kahvesi', 4500], ['Su (0,5 L)', 1000], ['Ayran', 2500], ['Simit', 2000], ['Kaşarlı tost', 6500]];
    foreach ($ornekler as $sira => [$ad, $kurus]) {
        $urunEkle->execute([$ad, $kurus, $sira]);
    }
    $pdo->commit();
}

/** Temporary file and rename: config.php is never seen half written. */
function dosyaYaz(string $yol, string $icerik): bool
{
    $gecici = $yol . '.tmp';
    if (@file_put_contents($gecici, $icerik) !== strlen($icerik)) {
        @unlink($gecici);
        return false;
    }
    @chmod($gecici, 0600);
    if (!@rename($gecici, $yol)) {
        @unlink($gecici);
        return false;
    }
    return true;
}

function mutlakYolMu(string $yol): bool
{
    return str_starts_with($yol, '/') || str_starts_with($yol, '\\\\') || preg_match('#^[A-Za-z]:[\\\\/]#', $yol) === 1;
}

function yedek(array $istek): array
{
    $vt = vtYolu();
    if ($vt === '' || !is_file($vt)) {
        throw new Red('Veritabanı bulunamadı: ' . ($vt === '' ? 'DOVEL_DEPO tanımlı değil' : $vt));
    }
    $hedef = alan($istek, 'hedef');
    if ($hedef === '' || !mutlakYolMu($hedef)) {
        throw new Red('Yedek için "hedef" alanında tam bir dosya yolu gerekli.');
    }
    if (!is_dir(dirname($hedef))) {
        throw new Red('Hedef klasör bulunamadı: ' . dirname($hedef));
    }
    if (realpath($hedef) === realpath($vt)) {
        throw new Red('Yedek, veritabanının kendi üzerine yazılamaz.');
    }

    // VACUUM INTO gives a consistent copy; it refuses an existing file, so write aside and rename.
    $gecici = $hedef . '.yaziliyor';
    @unlink($gecici);
    try {
        $pdo = vtAc($vt);
        $pdo->prepare('VACUUM INTO ?')->execute([$gecici]);
        $pdo = null;
        yedekDogrula($gecici);
    } catch (Throwable $t) {
        @unlink($gecici);
        throw $t;
    }
    if (!@rename($gecici, $hedef)) {
        @unlink($gecici);
        throw new Red('Yedek dosyası yerine konamadı: ' . $hedef);
    }
    clearstatcache();
    $boyut = (int) filesize($hedef);
    gunluk('YEDEK alındı: ' . $hedef . ' (' . $boyut . ' bayt)');
    return [
        'ok' => true,
        'mesaj' => 'Yedek alındı: ' . $hedef . ' (' . number_format($boyut / 1024, 1, ',', '.') . ' KB)',
        'hedef' => $hedef,
        'boyut' => $boyut,
    ];
}

function yedekDogrula(string $yol): void
{
    $kopya = vtAc($yol, true);
    $sonuc = $kopya->query('PRAGMA quick_check')->fetchColumn();
    if ($sonuc !== 'ok') {
        throw new Red('Yedek doğrulanamadı: ' . $sonuc);
    }
}

function vtDenetle(): array
{
    $vt = vtYolu();
    if ($vt === '' || !is_file($vt)) {
        throw new Red('Veritabanı bulunamadı: ' . ($vt === '' ? 'DOVEL_DEPO tanımlı değil' : $vt));
    }
    try {
        $pdo = vtAc($vt, true);
        $satirlar = $pdo->query('PRAGMA integrity_check')->fetchAll(PDO::FETCH_COLUMN);
        $tablolar = $pdo->query("SELECT name FROM sqlite_master WHERE type = 'table'")->fetchAll(PDO::FETCH_COLUMN);
    } catch (PDOException $h) {
        gunluk('VT-DENETLE açılamadı: ' . $h->getMessage());
        throw new Red('Veritabanı açılamadı: ' . $h->getMessage());
    }
    if ($satirlar !== ['ok']) {
        $satirlar = array_map(fn($s) => trim((string) preg_replace('/\s+/', ' ', (string) $s)), $satirlar);
        $ozet = implode('; ', array_slice($satirlar, 0, 10)) . (count($satirlar) > 10 ? '; ...' : '');
        gunluk('VT-DENETLE sorun: ' . $ozet);
        return ['ok' => false, 'mesaj' => 'Veritabanında sorun bulundu: ' . $ozet, 'sorunlar' => $satirlar];
    }
    $eksik = array_values(array_diff(VT_TABLOLARI, $tablolar));
    if ($eksik) {
        gunluk('VT-DENETLE eksik tablo: ' . implode(', ', $eksik));
        return ['ok' => false, 'mesaj' => 'Veritabanı sağlam ama bu uygulamanın tabloları eksik: ' . implode(', ', $eksik) . '.'];
    }
    gunluk('VT-DENETLE sağlam');
    return ['ok' => true, 'mesaj' => 'Veritabanı sağlam (ok).'];
}

$islem = $argc >= 2 ? (string) $argv[$argc - 1] : '';
try {
    // Read the input even when it is not used, so the caller's write never meets a closed pipe.
    $istek = istekOku();
    $cevap = match ($islem) {
        'kur' => kur($istek),
        'yedek' => yedek($istek),
        'vt-denetle' => vtDenetle(),
        '' => throw new Red('İşlem adı verilmedi.'),
        default => throw new Red('Bilinmeyen işlem: ' . $islem),
    };
} catch (Red $r) {
    $cevap = ['ok' => false, 'mesaj' => $r->getMessage()];
} catch (Throwable $t) {
    error_log('masaustu.php ' . $islem . ': ' . $t);
    $cevap = ['ok' => false, 'mesaj' => 'İşlem başarısız: ' . $t->getMessage()];
}
cevapYaz($cevap);
exit($cevap['ok'] ? 0 : 1);
