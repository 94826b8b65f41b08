<?php
// Shared by the web pages and the command line: environment, database, log, money.
declare(strict_types=1);

const UYGULAMA_SURUM = '1.0.0';
const VT_SURUM = 1;
const VT_TABLOLARI = ['firma', 'kullanicilar', 'urunler', 'satislar', 'satis_kalemleri'];

// The desktop php.ini sets the zone; a bare PHP (tests, development) would use UTC.
if (!ini_get('date.timezone')) {
    date_default_timezone_set('Europe/Istanbul');
}

/** A refusal whose text is shown to the user as it is. */
final class Red extends RuntimeException
{
}

function ortam(string $ad): string
{
    $deger = getenv($ad);
    return is_string($deger) ? $deger : '';
}

function yolBirlestir(string $klasor, string ...$parcalar): string
{
    return rtrim($klasor, '/\\') . DIRECTORY_SEPARATOR . implode(DIRECTORY_SEPARATOR, $parcalar);
}

function configYolu(): string
{
    return ortam('DOVEL_CONFIG');
}

function depoYolu(): string
{
    return ortam('DOVEL_DEPO');
}

/** The database always lives in the data folder the shell names, whatever config.php recorded. */
function vtYolu(): string
{
    $depo = depoYolu();
    return $depo === '' ? '' : yolBirlestir($depo, 'dovel.sqlite');
}

function kurulumYapildi(): bool
{
    $yol = configYolu();
    return $yol !== '' && is_file($yol);
}

function yapilandirma(): array
{
    $cfg = kurulumYapildi() ? include configYolu() : null;
    return is_array($cfg) ? $cfg : [];
}

function servisModu(): bool
{
    return ortam('DOVEL_SERVIS') === '1';
}

function klasorHazirla(string $yol): bool
{
    return is_dir($yol) || @mkdir($yol, 0700, true) || is_dir($yol);
}

function vtAc(string $yol, bool $saltOkunur = false): PDO
{
    $secenekler = [
        PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
        PDO::ATTR_DEFAULT_FETCH_MODE => PDO::FETCH_ASSOC,
        PDO::ATTR_TIMEOUT => 5,
    ];
    if ($saltOkunur) {
        $secenekler[PDO::SQLITE_ATTR_OPEN_FLAGS] = PDO::SQLITE_OPEN_READONLY;
    }
    $pdo = new PDO('sqlite:' . $yol, null, null, $secenekler);
    $pdo->exec('PRAGMA foreign_keys = ON');
    if (!$saltOkunur) {
        // Rollback journal, not WAL: the shell copies and replaces the main file alone,
        // so every commit must be complete in it.
        $pdo->exec('PRAGMA journal_mode = DELETE');
    }
    return $pdo;
}

/** Appends one line to this month's log; a log that cannot be written never stops the work. */
function gunluk(string $metin): void
{
    $depo = depoYolu();
    if ($depo === '') {
        return;
    }
    $klasor = yolBirlestir($depo, 'logs');
    if (!klasorHazirla($klasor)) {
        return;
    }
    // One event per line, whatever the user typed.
    $metin = preg_replace('/[\x00-\x1F\x7F]+/', ' ', $metin) ?? '';
    $satir = date('Y-m-d H:i:s') . ' ' . $metin . "\n";
    @file_put_contents(yolBirlestir($klasor, 'uygulama-' . date('Y-m') . '.log'), $satir, FILE_APPEND | LOCK_EX);
}

function karakterSayisi(string $metin): int
{
    return (int) preg_match_all('/./us', $metin);
}

function tutar(int $kurus): string
{
    return number_format($kurus / 100, 2, ',', '.') . ' ₺';
}

function e(string|int|null $metin): string
{
    return htmlspecialchars((string) $metin, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}
