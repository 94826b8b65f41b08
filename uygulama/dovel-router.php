<?php
// Router of PHP's built-in server. Every request passes here: only files in "statik" are
// served as files, so no other file of this folder can be fetched or run by its path.
declare(strict_types=1);

const STATIK_TURLERI = [
    'css' => 'text/css; charset=utf-8',
    'svg' => 'image/svg+xml',
    'png' => 'image/png',
    'ico' => 'image/x-icon',
];

$yol = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
$yol = is_string($yol) ? rawurldecode($yol) : '/';

if (preg_match('#^/statik/([A-Za-z0-9_-]+\.([a-z]+))$#', $yol, $m)) {
    $dosya = __DIR__ . '/statik/' . $m[1];
    if (!isset(STATIK_TURLERI[$m[2]]) || !is_file($dosya)) {
        http_response_code(404);
        return;
    }
    header('Content-Type: ' . STATIK_TURLERI[$m[2]]);
    header('Content-Length: ' . filesize($dosya));
    header('Cache-Control: no-cache');
    header('X-Content-Type-Options: nosniff');
    if (($_SERVER['REQUEST_METHOD'] ?? 'GET') !== 'HEAD') {
        readfile($dosya);
    }
    return;
}
if ($yol === '/favicon.ico') {
    http_response_code(204);
    return;
}

require __DIR__ . '/kod/web.php';
try {
    webIstegi();
} catch (Throwable $t) {
    error_log('dovel-router ' . $yol . ': ' . $t);
    if (!headers_sent()) {
        http_response_code(500);
        header('Content-Type: text/html; charset=utf-8');
    }
    echo '<!doctype html><meta charset="utf-8"><title>Hata</title>',
        '<p>Beklenmeyen bir hata oluştu. Sayfayı yenileyin; sürerse servisle görüşün.</p>';
}
