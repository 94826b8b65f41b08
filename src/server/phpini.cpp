/*
 * Builds the php.ini text for a PHP folder in memory, from the listed extensions whose DLLs are
 * found there plus fixed settings, and hands it to dosyaYaz in one call.
 */
#include "server/phpini.hpp"

#include <array>

#include "core/dosya.hpp"

namespace {

constexpr std::array<std::string_view, 11> eklentiler = {
    "curl", "fileinfo", "gd", "intl", "mbstring", "openssl", "pdo_sqlite", "sqlite3", "zip", "bcmath", "exif"};

// Each entry is a complete line, copied as it stands. Sunucu::phpArg also sets display_errors and
// log_errors with "-d", which overrides the values here.
constexpr std::array<std::string_view, 10> ayarlar = {"memory_limit = 512M",
                                                      "upload_max_filesize = 64M",
                                                      "post_max_size = 64M",
                                                      "max_execution_time = 300",
                                                      "date.timezone = Europe/Istanbul",
                                                      "default_charset = UTF-8",
                                                      "display_errors = Off",
                                                      "log_errors = On",
                                                      "opcache.enable = 1",
                                                      "opcache.enable_cli = 0"};

bool kutuphaneVar(std::string_view klasor, std::string_view dll) { return varMi(yolBirlestir(klasor, "ext", dll)); }

}  // namespace

std::string phpIniMetni(std::string_view klasor) {
    std::string metin;
    auto satir = [&](std::string_view s) {
        metin += s;
        metin += "\r\n";
    };
    satir("; QUORVIN masaüstü — üretilen php.ini");
    satir("extension_dir = \"ext\"");
    // For "gd" the test looks for ext/php_gd.dll; without it no "extension=gd" line is written, so
    // PHP does not try to load a missing library.
    for (auto ad : eklentiler)
        if (kutuphaneVar(klasor, "php_" + std::string(ad) + ".dll")) satir("extension=" + std::string(ad));
    for (auto s : ayarlar) satir(s);
    // OPcache loads through zend_extension, so it stays out of eklentiler; its opcache.* settings
    // above are written even without the DLL.
    if (kutuphaneVar(klasor, "php_opcache.dll")) satir("zend_extension=opcache");
    return metin;
}

HataVar phpIniYaz(std::string_view klasor) {
    return dosyaYaz(yolBirlestir(klasor, "php.ini"), phpIniMetni(klasor), 0644);
}
