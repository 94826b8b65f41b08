#include "server/phpini.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dosya.hpp"
#include "ortak/yardimci.hpp"

namespace {

const std::string bas =
    "; QUORVIN masa\xC3\xBC"
    "st\xC3\xBC \xE2\x80\x94 \xC3\xBCretilen php.ini\r\nextension_dir = \"ext\"\r\n";
const std::string ayarlar =
    "memory_limit = 512M\r\n"
    "upload_max_filesize = 64M\r\n"
    "post_max_size = 64M\r\n"
    "max_execution_time = 300\r\n"
    "date.timezone = Europe/Istanbul\r\n"
    "default_charset = UTF-8\r\n"
    "display_errors = Off\r\n"
    "log_errors = On\r\n"
    "opcache.enable = 1\r\n"
    "opcache.enable_cli = 0\r\n";

struct Durum {
    const char* ad;
    std::vector<std::string> ext;  // names inside "ext"; a trailing "/" makes a folder
    std::string beklenen;
};

TEST(PhpIni, YalnizcaBulunanEklentilerListeSirasiylaYazilir) {
    const std::vector<Durum> durumlar = {
        {"bazilari",
         {"php_opcache.dll", "php_pdo_sqlite.dll", "php_curl.dll", "php_xdebug.dll"},
         bas + "extension=curl\r\nextension=pdo_sqlite\r\n" + ayarlar + "zend_extension=opcache\r\n"},
        {"ext yok", {}, bas + ayarlar},
        {"hepsi",
         {"php_exif.dll", "php_bcmath.dll", "php_zip.dll", "php_sqlite3.dll", "php_pdo_sqlite.dll", "php_openssl.dll",
          "php_mbstring.dll", "php_intl.dll", "php_gd.dll", "php_fileinfo.dll", "php_curl.dll"},
         bas +
             "extension=curl\r\nextension=fileinfo\r\nextension=gd\r\nextension=intl\r\nextension=mbstring\r\n"
             "extension=openssl\r\nextension=pdo_sqlite\r\nextension=sqlite3\r\nextension=zip\r\nextension=bcmath\r\n"
             "extension=exif\r\n" +
             ayarlar},
        // Any entry of the library's name counts, whatever its kind.
        {"klasor da sayilir",
         {"php_gd.dll/", "php_opcache.dll/"},
         bas + "extension=gd\r\n" + ayarlar + "zend_extension=opcache\r\n"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        GeciciKlasor k;
        for (const auto& ad : d.ext) {
            if (ad.back() == '/')
                ASSERT_EQ(klasorOlustur(yolBirlestir(k.yol(), "ext", ad.substr(0, ad.size() - 1))), std::nullopt);
            else {
                ASSERT_EQ(klasorOlustur(k / "ext"), std::nullopt);
                ASSERT_EQ(dosyaYaz(yolBirlestir(k.yol(), "ext", ad), "MZ"), std::nullopt);
            }
        }
        // An older, longer php.ini is replaced whole.
        ASSERT_EQ(dosyaYaz(k / "php.ini", std::string(5000, ';')), std::nullopt);
        ASSERT_EQ(phpIniYaz(k.yol()), std::nullopt);
        EXPECT_EQ(dosyaOku(k / "php.ini").value_or(""), d.beklenen);
    }
}

TEST(PhpIni, YazilamayanKlasorHataVerir) {
    GeciciKlasor k;
    auto h = phpIniYaz(k / "olmayan");
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->metin.empty());
}

}  // namespace
