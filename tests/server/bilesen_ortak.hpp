#pragma once
// Shared by the component preparation suites; each platform file provides the stand-in PHP.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ozet.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"
#include "server/bilesen.hpp"
#include "server/hazirlik.hpp"
#include "zip_yazici.hpp"

enum class PhpVekili {
    Calisan,           // prints its version and " sqlite"
    SqliteYok,         // prints its version and " SQLITE-YOK"
    UyariliSqliteYok,  // the same after a start-up warning on standard error that names pdo_sqlite
};

// The files of a PHP package whose program answers the self-check: on Linux a script that runs
// Debian's php (with its SQLite module, or with every ini file left out so that it has none),
// on Windows the stand-in php_vekil_denetim (PHP for Windows cannot run here).
std::vector<std::pair<std::string, std::string>> phpProgramDosyalari(PhpVekili tur);

struct Adim {
    std::string metin;
    int yuzde;
    bool operator==(const Adim&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Adim& a) {
    return o << "{\"" << a.metin << "\", " << a.yuzde << "}";
}

// Fresh program and data folders, a loopback host for downloads, an empty progress record, and
// settings whose watcher records every step.
class BilesenTest : public ::testing::Test {
public:
    GeciciKlasor kok;
    TestHttpSunucu sunucu;
    std::string program = yolBirlestir(kok.yol(), "program");
    std::string veri = yolBirlestir(kok.yol(), "veri");
    SunucuAyari ayari = varsayilanSunucuAyari();

    void SetUp() override {
        eskiProgram = programKlasoru;
        eskiVeri = veriKlasoru;
        programKlasoru = program;
        veriKlasoru = veri;
        ASSERT_EQ(klasorOlustur(program), std::nullopt);
        ASSERT_EQ(klasorOlustur(yolBirlestir(veri, "gunluk")), std::nullopt);
        ayari.phpSunucusu = sunucu.adres("");
        ayari.vcSunucusu = sunucu.adres("");
        ayari.izleyici = [this](const std::string& a, int y) { adimlar.push_back({a, y}); };
        std::lock_guard k(hazirlik.kilit);
        hazirlik.calisiyor = hazirlik.tamam = false;
        hazirlik.adim.clear();
        hazirlik.hataMetni.clear();
        hazirlik.yuzde = 0;
    }
    void TearDown() override {
        {
            std::lock_guard k(hazirlik.kilit);
            hazirlik.calisiyor = hazirlik.tamam = false;
        }
        sunucu.durdur();
        programKlasoru = eskiProgram;
        veriKlasoru = eskiVeri;
    }

    // One preparation with another installer in place of phpKur.
    void hazirlaIle(std::function<HataVar()> kur) {
        SunucuAyari a = ayari;
        a.kur = [kur = std::move(kur)](const SunucuAyari&) { return kur(); };
        bilesenHazirla(a);
    }
    // One preparation with the portable installation (what Windows runs after the runtime).
    void paketleHazirla() {
        SunucuAyari a = ayari;
        a.kur = phpPaketiKur;
        bilesenHazirla(a);
    }

    std::vector<Adim> adimListesi() {
        std::lock_guard k(hazirlik.kilit);
        return adimlar;
    }
    // The steps with the download's megabyte steps folded into one, e.g. "PHP indiriliyor".
    std::vector<Adim> ozetAdimlar() {
        std::vector<Adim> o;
        for (auto a : adimListesi()) {
            auto ac = a.metin.find(" (");
            if (ac != std::string::npos && a.metin.back() == ')' && a.metin.find(" MB)") != std::string::npos) {
                a.metin = a.metin.substr(0, ac) + " (…)";
                if (!o.empty() && o.back().metin == a.metin) {
                    o.back().yuzde = a.yuzde;  // keeps the last percent
                    continue;
                }
            }
            o.push_back(a);
        }
        return o;
    }

    // A PHP package with the stand-in program, two extension libraries and a nested file.
    std::string paket(PhpVekili tur = PhpVekili::Calisan) {
        ZipYazici z;
        for (auto& [ad, icerik] : phpProgramDosyalari(tur)) z.ekle(ad, icerik);
        z.ekle("ext/php_pdo_sqlite.dll", "MZ pdo_sqlite");
        z.ekle("ext/php_curl.dll", "MZ curl");
        z.ekle("lib/enchant/README.txt", "belge");
        return z.bitir();
    }

    // Serves a release list whose 8.3 build is `arsiv`, at the path the list names.
    void listeVePaketSun(const std::string& arsiv, std::string sha = {}) {
        if (sha.empty()) sha = sha256Hex(arsiv);
        std::string liste =
            R"({"8.3": {"version": "8.3.14", "nts-vs16-x64": {"zip": {"path": "php-8.3.14-nts-Win32-vs16-x64.zip", "sha256": ")" +
            sha + R"("}}, "ts-vs16-x64": {"zip": {"path": "yanlis.zip", "sha256": "00"}}}})";
        sunucu.rota("/downloads/releases/releases.json",
                    [liste](const TestIstek&, TestYanit& y) { y.gonder(200, liste); });
        sunucu.rota("/downloads/releases/php-8.3.14-nts-Win32-vs16-x64.zip",
                    [arsiv](const TestIstek&, TestYanit& y) { y.gonder(200, arsiv); });
    }

    // The step text of a download of `boyut` bytes after `alinan` bytes.
    static std::string indirmeAdimi(const std::string& ad, size_t alinan, size_t boyut) {
        return ad + " (" + std::to_string(alinan / 1048576) + " / " + std::to_string(boyut / 1048576) + " MB)";
    }

    std::string gunlukMetni() {
        std::string hepsi;
        for (const auto& d : desenBul(yolBirlestir(veri, "gunluk"), "*.log")) hepsi += dosyaOku(d).value_or("");
        return hepsi;
    }

private:
    std::string eskiProgram, eskiVeri;
    std::vector<Adim> adimlar;
};
