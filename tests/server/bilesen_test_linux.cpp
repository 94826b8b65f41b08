#include "bilesen_ortak.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"

std::vector<std::pair<std::string, std::string>> phpProgramDosyalari(PhpVekili tur) {
    std::string php = yolundaBul("php");
    EXPECT_FALSE(php.empty()) << "php-cli gerekli";
    std::string betik =
        "#!/bin/sh\n"
        "[ -n \"$PHP_DENETIM_KAYIT\" ] && printf 'klasor=%s\\n' \"$(pwd)\" > \"$PHP_DENETIM_KAYIT\"\n";
    if (tur == PhpVekili::UyariliSqliteYok)
        betik += "echo \"PHP Warning:  PHP Startup: Unable to load dynamic library 'pdo_sqlite'\" >&2\n";
    betik += "exec '" + php + "'" + (tur == PhpVekili::Calisan ? "" : " -n") + " \"$@\"\n";
    return {{"php", betik}};
}

namespace {

// PATH without any PHP for the scope.
class PhpsizYol {
public:
    PhpsizYol() : eski(ortamDegeri("PATH")) { ortamAyarla("PATH", bos.yol()); }
    ~PhpsizYol() { ortamAyarla("PATH", eski); }

private:
    std::string eski;
    GeciciKlasor bos;
};

TEST_F(BilesenTest, LinuxtaPhpSistemdenAlinir) {
    ASSERT_FALSE(yolundaBul("php").empty());
    bilesenHazirla(ayari);
    auto d = hazirlik.oku();
    EXPECT_TRUE(d.tamam);
    // Present PHP is still checked, nothing is fetched.
    EXPECT_EQ(adimListesi(), (std::vector<Adim>{{"PHP denetleniyor", 95}, {"Bileşenler hazır", 100}}));
    EXPECT_TRUE(sunucu.istekler().empty());
    EXPECT_FALSE(varMi(yolBirlestir(veri, "php")));
}

TEST_F(BilesenTest, LinuxtaPhpYoksaNasilKurulacagiSoylenir) {
    // Even a package in the installation folder is not used: Linux takes PHP from its packages.
    ASSERT_EQ(klasorOlustur(yolBirlestir(program, "bilesen")), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(program, "bilesen", "php-8.3.9-nts-Win32-vs16-x64.zip"), paket()), std::nullopt);
    const auto calisanPhp = phpProgramDosyalari(PhpVekili::Calisan)[0].second;  // while PHP is on PATH
    PhpsizYol yol;
    EXPECT_FALSE(bilesenHazirMi());
    bilesenHazirla(ayari);
    auto d = hazirlik.oku();
    EXPECT_FALSE(d.tamam);
    EXPECT_EQ(d.hataMetni,
              "PHP bulunamadı. Lütfen PHP'yi SQLite desteğiyle kurun: sudo apt-get install php-cli php-sqlite3");
    EXPECT_TRUE(adimListesi().empty());
    EXPECT_FALSE(varMi(yolBirlestir(veri, "php")));

    // A PHP beside the program is enough, and the failed preparation may run again.
    ASSERT_EQ(klasorOlustur(yolBirlestir(program, "php")), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(program, "php", "php"), calisanPhp, 0755), std::nullopt);
    EXPECT_TRUE(bilesenHazirMi());
    bilesenHazirla(ayari);
    d = hazirlik.oku();
    EXPECT_TRUE(d.tamam);
    EXPECT_EQ(d.hataMetni, "");
}

}  // namespace
