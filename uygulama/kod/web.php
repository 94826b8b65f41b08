<?php
// Web pages: sign-in, sales screen, today's sales. Every form posts back with a CSRF token.
declare(strict_types=1);

require_once __DIR__ . '/ortak.php';

const EN_COK_ADET = 999;

function webIstegi(): void
{
    header('X-Content-Type-Options: nosniff');
    header('X-Frame-Options: DENY');
    header('Referrer-Policy: no-referrer');
    header('Cache-Control: no-store');

    $yol = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
    $yol = is_string($yol) ? $yol : '/';
    $yontem = $_SERVER['REQUEST_METHOD'] ?? 'GET';

    if (!kurulumYapildi()) {
        http_response_code(503);
        bilgiSayfasi('Kurulum tamamlanmadı', 'Firma kurulumu henüz yapılmamış. Programı yeniden açın; '
            . 'Kurulum ve Servis ekranında firma bilgilerini girdikten sonra bu ekran açılır.');
        return;
    }
    $vt = vtYolu();
    if ($vt === '' || !is_file($vt)) {
        http_response_code(503);
        bilgiSayfasi('Veritabanı bulunamadı', 'Uygulamanın veritabanı yerinde değil. Servis ekranından yedeği geri yükleyin.');
        return;
    }

    oturumBaslat();
    $pdo = vtAc($vt);

    if ($yontem === 'POST') {
        $belirtec = $_POST['belirtec'] ?? '';
        if (!is_string($belirtec) || !hash_equals(csrfBelirteci(), $belirtec)) {
            http_response_code(400);
            bilgiSayfasi('Form geçersiz', 'Sayfanın süresi dolmuş olabilir. Ana sayfaya dönüp yeniden deneyin.');
            return;
        }
        $kullanici = oturumKullanicisi($pdo);
        match (true) {
            $yol === '/giris' => girisYap($pdo),
            $yol === '/cikis' => cikisYap($kullanici),
            $kullanici === null => bildir('hata', 'Önce giriş yapın.'),
            $yol === '/sepet' => sepetIslemi($pdo),
            $yol === '/satis' => satisTamamla($pdo, $kullanici),
            default => bildir('hata', 'Bilinmeyen işlem.'),
        };
        header('Location: /', true, 303);
        return;
    }
    if ($yontem !== 'GET' && $yontem !== 'HEAD') {
        http_response_code(405);
        header('Allow: GET, POST');
        return;
    }
    if ($yol !== '/') {
        http_response_code(404);
        bilgiSayfasi('Sayfa bulunamadı', 'Aradığınız sayfa yok.', true);
        return;
    }
    $kullanici = oturumKullanicisi($pdo);
    $kullanici === null ? girisSayfasi($pdo) : satisSayfasi($pdo, $kullanici);
}

function oturumBaslat(): void
{
    $secenekler = [
        // Apps of other products run on other ports of the same host and would share a plain name.
        'name' => 'oturum_' . (preg_replace('/[^a-z0-9]/', '', strtolower(ortam('DOVEL_URUN'))) ?: 'dovel'),
        'cookie_httponly' => true,
        'cookie_samesite' => 'Lax',
        'use_strict_mode' => true,
        'gc_maxlifetime' => 12 * 3600,
        'gc_probability' => 1,
        'gc_divisor' => 100,
    ];
    $klasor = yolBirlestir(depoYolu(), 'oturumlar');
    if (klasorHazirla($klasor)) {
        $secenekler['save_path'] = $klasor;
    }
    session_start($secenekler);
}

function csrfBelirteci(): string
{
    if (!isset($_SESSION['belirtec']) || !is_string($_SESSION['belirtec'])) {
        $_SESSION['belirtec'] = bin2hex(random_bytes(32));
    }
    return $_SESSION['belirtec'];
}

function bildir(string $tur, string $metin): void
{
    $_SESSION['bildirim'] = ['tur' => $tur, 'metin' => $metin];
}

function oturumKullanicisi(PDO $pdo): ?array
{
    $id = $_SESSION['kullanici_id'] ?? null;
    if (!is_int($id)) {
        return null;
    }
    $sorgu = $pdo->prepare('SELECT id, ad, eposta FROM kullanicilar WHERE id = ? AND aktif = 1');
    $sorgu->execute([$id]);
    $kullanici = $sorgu->fetch();
    if ($kullanici === false) {
        unset($_SESSION['kullanici_id']);
        return null;
    }
    return $kullanici;
}

function firmaAdi(PDO $pdo): string
{
    $ad = $pdo->query('SELECT ad FROM firma WHERE id = 1')->fetchColumn();
    return is_string($ad) ? $ad : (string) (yapilandirma()['firma'] ?? '');
}

function girisYap(PDO $pdo): void
{
    $eposta = strtolower(trim(is_string($_POST['eposta'] ?? null) ? $_POST['eposta'] : ''));
    $parola = is_string($_POST['parola'] ?? null) ? $_POST['parola'] : '';
    $_SESSION['son_eposta'] = $eposta;

    $sorgu = $pdo->prepare('SELECT id, parola_ozeti FROM kullanicilar WHERE eposta = ? AND aktif = 1');
    $sorgu->execute([$eposta]);
    $satir = $sorgu->fetch();
    if ($satir === false || !password_verify($parola, $satir['parola_ozeti'])) {
        gunluk('GİRİŞ başarısız: ' . $eposta);
        bildir('hata', 'E-posta adresi ya da parola hatalı.');
        return;
    }
    if (password_needs_rehash($satir['parola_ozeti'], PASSWORD_DEFAULT)) {
        $pdo->prepare('UPDATE kullanicilar SET parola_ozeti = ? WHERE id = ?')
            ->execute([password_hash($parola, PASSWORD_DEFAULT), $satir['id']]);
    }
    $pdo->prepare('UPDATE kullanicilar SET son_giris = ? WHERE id = ?')->execute([date('Y-m-d H:i:s'), $satir['id']]);

    session_regenerate_id(true);
    $_SESSION = ['kullanici_id' => (int) $satir['id'], 'sepet' => []];
    gunluk('GİRİŞ ' . $eposta);
}

function cikisYap(?array $kullanici): void
{
    if ($kullanici !== null) {
        gunluk('ÇIKIŞ ' . $kullanici['eposta']);
    }
    $_SESSION = [];
    session_regenerate_id(true);
    bildir('basari', 'Çıkış yapıldı.');
}

/** Active products by id, in display order. */
function urunler(PDO $pdo): array
{
    $liste = [];
    foreach ($pdo->query('SELECT id, ad, fiyat_kurus FROM urunler WHERE aktif = 1 ORDER BY sira, ad') as $u) {
        $liste[(int) $u['id']] = $u;
    }
    return $liste;
}

/** Basket lines priced from the database; the session holds only ids and quantities. */
function sepetSatirlari(array $urunler): array
{
    $satirlar = [];
    foreach ($_SESSION['sepet'] ?? [] as $id => $adet) {
        if (isset($urunler[$id])) {
            $u = $urunler[$id];
            $satirlar[] = ['id' => $id, 'ad' => $u['ad'], 'adet' => $adet, 'birim' => (int) $u['fiyat_kurus'], 'tutar' => $adet * (int) $u['fiyat_kurus']];
        }
    }
    return $satirlar;
}

function sepetIslemi(PDO $pdo): void
{
    $islem = $_POST['islem'] ?? '';
    $id = filter_var($_POST['urun'] ?? null, FILTER_VALIDATE_INT);
    $sepet = is_array($_SESSION['sepet'] ?? null) ? $_SESSION['sepet'] : [];
    if ($islem === 'bosalt') {
        $sepet = [];
    } elseif ($id !== false && isset(urunler($pdo)[$id])) {
        $adet = $sepet[$id] ?? 0;
        $adet = match ($islem) {
            'ekle' => min(EN_COK_ADET, $adet + 1),
            'azalt' => $adet - 1,
            default => $adet,
        };
        if ($adet > 0) {
            $sepet[$id] = $adet;
        } else {
            unset($sepet[$id]);
        }
    }
    $_SESSION['sepet'] = $sepet;
}

function satisTamamla(PDO $pdo, array $kullanici): void
{
    $satirlar = sepetSatirlari(urunler($pdo));
    if (!$satirlar) {
        bildir('hata', 'Sepet boş; önce ürün ekleyin.');
        return;
    }
    $toplam = array_sum(array_column($satirlar, 'tutar'));
    $pdo->beginTransaction();
    try {
        $pdo->prepare('INSERT INTO satislar (tarih, kullanici_id, toplam_kurus) VALUES (?, ?, ?)')
            ->execute([date('Y-m-d H:i:s'), $kullanici['id'], $toplam]);
        $satisNo = (int) $pdo->lastInsertId();
        $kalem = $pdo->prepare('INSERT INTO satis_kalemleri (satis_id, urun_id, urun_adi, adet, birim_kurus) VALUES (?, ?, ?, ?, ?)');
        foreach ($satirlar as $s) {
            $kalem->execute([$satisNo, $s['id'], $s['ad'], $s['adet'], $s['birim']]);
        }
        $pdo->commit();
    } catch (Throwable $t) {
        $pdo->rollBack();
        throw $t;
    }
    $_SESSION['sepet'] = [];
    gunluk('SATIŞ No ' . $satisNo . ', toplam ' . tutar($toplam) . ', ' . $kullanici['eposta']);
    bildir('basari', 'Satış kaydedildi: No ' . $satisNo . ', toplam ' . tutar($toplam) . '.');
}

function bugunkuSatislar(PDO $pdo): array
{
    $sorgu = $pdo->prepare(
        'SELECT s.id, s.tarih, s.toplam_kurus, SUM(k.adet) AS adet
           FROM satislar s JOIN satis_kalemleri k ON k.satis_id = s.id
          WHERE s.tarih >= ? AND s.tarih < ?
          GROUP BY s.id ORDER BY s.id DESC'
    );
    $sorgu->execute([date('Y-m-d 00:00:00'), date('Y-m-d 00:00:00', strtotime('tomorrow'))]);
    return $sorgu->fetchAll();
}

function gizliAlan(): string
{
    return '<input type="hidden" name="belirtec" value="' . e(csrfBelirteci()) . '">';
}

function sayfaBasi(string $baslik, string $firma = '', ?array $kullanici = null): void
{
    $bildirim = $_SESSION['bildirim'] ?? null;
    unset($_SESSION['bildirim']);
    ?>
<!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title><?= e($baslik) ?><?= $firma !== '' ? ' · ' . e($firma) : '' ?></title>
<link rel="stylesheet" href="/statik/stil.css">
</head>
<body>
<header class="ust">
  <div class="marka"><?= e($firma !== '' ? $firma : 'Dovel') ?></div>
  <?php if (servisModu()): ?><span class="rozet">Servis modu</span><?php endif ?>
  <?php if ($kullanici !== null): ?>
  <form method="post" action="/cikis" class="cikis">
    <?= gizliAlan() ?>
    <span><?= e($kullanici['ad']) ?></span>
    <button type="submit" class="ikincil">Çıkış</button>
  </form>
  <?php endif ?>
</header>
<main>
<?php if (is_array($bildirim)): ?>
  <p class="bildirim <?= $bildirim['tur'] === 'hata' ? 'hata' : 'basari' ?>" role="status"><?= e($bildirim['metin']) ?></p>
<?php endif ?>
<?php
}

function sayfaSonu(): void
{
    $surum = ortam('DOVEL_MASAUSTU_SURUM');
    ?>
</main>
<footer class="alt">Dovel örnek uygulaması <?= e(UYGULAMA_SURUM) ?><?= $surum !== '' ? ' · Masaüstü ' . e($surum) : '' ?></footer>
</body>
</html>
<?php
}

function bilgiSayfasi(string $baslik, string $metin, bool $anaSayfaBagi = false): void
{
    sayfaBasi($baslik);
    ?>
<section class="kart dar">
  <h1><?= e($baslik) ?></h1>
  <p><?= e($metin) ?></p>
  <?php if ($anaSayfaBagi): ?><p><a href="/">Ana sayfaya dön</a></p><?php endif ?>
</section>
<?php
    sayfaSonu();
}

function girisSayfasi(PDO $pdo): void
{
    $eposta = is_string($_SESSION['son_eposta'] ?? null) ? $_SESSION['son_eposta'] : '';
    sayfaBasi('Giriş', firmaAdi($pdo));
    ?>
<section class="kart dar">
  <h1>Giriş</h1>
  <form method="post" action="/giris" class="dikey">
    <?= gizliAlan() ?>
    <label>E-posta <input type="email" name="eposta" value="<?= e($eposta) ?>" required autofocus autocomplete="username"></label>
    <label>Parola <input type="password" name="parola" required autocomplete="current-password"></label>
    <button type="submit">Giriş yap</button>
  </form>
</section>
<?php
    sayfaSonu();
}

function satisSayfasi(PDO $pdo, array $kullanici): void
{
    $urunler = urunler($pdo);
    $sepet = sepetSatirlari($urunler);
    $toplam = array_sum(array_column($sepet, 'tutar'));
    $satislar = bugunkuSatislar($pdo);
    sayfaBasi('Satış', firmaAdi($pdo), $kullanici);
    ?>
<div class="izgara">
<section class="kart">
  <h2>Ürünler</h2>
  <div class="urunler">
  <?php foreach ($urunler as $u): ?>
    <form method="post" action="/sepet">
      <?= gizliAlan() ?>
      <input type="hidden" name="islem" value="ekle">
      <input type="hidden" name="urun" value="<?= e($u['id']) ?>">
      <button type="submit" class="urun"><span><?= e($u['ad']) ?></span><strong><?= e(tutar((int) $u['fiyat_kurus'])) ?></strong></button>
    </form>
  <?php endforeach ?>
  </div>
</section>
<section class="kart">
  <h2>Sepet</h2>
  <?php if (!$sepet): ?>
  <p class="soluk">Sepet boş. Eklemek için bir ürüne dokunun.</p>
  <?php else: ?>
  <table>
    <thead><tr><th>Ürün</th><th class="sayi">Adet</th><th class="sayi">Tutar</th><th></th></tr></thead>
    <tbody>
    <?php foreach ($sepet as $s): ?>
      <tr>
        <td><?= e($s['ad']) ?></td>
        <td class="sayi"><?= e($s['adet']) ?></td>
        <td class="sayi"><?= e(tutar($s['tutar'])) ?></td>
        <td class="sayi">
          <form method="post" action="/sepet">
            <?= gizliAlan() ?>
            <input type="hidden" name="islem" value="azalt">
            <input type="hidden" name="urun" value="<?= e($s['id']) ?>">
            <button type="submit" class="ikincil kucuk" aria-label="Bir azalt">−</button>
          </form>
        </td>
      </tr>
    <?php endforeach ?>
    </tbody>
  </table>
  <?php endif ?>
  <p class="toplam">Toplam <strong><?= e(tutar($toplam)) ?></strong></p>
  <div class="eylemler">
    <form method="post" action="/sepet">
      <?= gizliAlan() ?>
      <input type="hidden" name="islem" value="bosalt">
      <button type="submit" class="ikincil"<?= $sepet ? '' : ' disabled' ?>>Sepeti boşalt</button>
    </form>
    <form method="post" action="/satis">
      <?= gizliAlan() ?>
      <button type="submit"<?= $sepet ? '' : ' disabled' ?>>Satışı tamamla</button>
    </form>
  </div>
</section>
</div>
<section class="kart">
  <h2>Bugünün satışları</h2>
  <?php if (!$satislar): ?>
  <p class="soluk">Bugün henüz satış yok.</p>
  <?php else: ?>
  <table>
    <thead><tr><th>No</th><th>Saat</th><th class="sayi">Ürün adedi</th><th class="sayi">Toplam</th></tr></thead>
    <tbody>
    <?php foreach ($satislar as $s): ?>
      <tr>
        <td><?= e($s['id']) ?></td>
        <td><?= e(substr($s['tarih'], 11, 5)) ?></td>
        <td class="sayi"><?= e($s['adet']) ?></td>
        <td class="sayi"><?= e(tutar((int) $s['toplam_kurus'])) ?></td>
      </tr>
    <?php endforeach ?>
    </tbody>
    <tfoot><tr><td colspan="3"><?= e(count($satislar)) ?> satış</td><td class="sayi"><?= e(tutar(array_sum(array_map('intval', array_column($satislar, 'toplam_kurus'))))) ?></td></tr></tfoot>
  </table>
  <?php endif ?>
</section>
<?php
    sayfaSonu();
}
