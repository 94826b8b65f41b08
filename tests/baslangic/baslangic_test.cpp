// The entry point seen from outside: the real product executables, each with its own data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "baslangic/calistirma.hpp"
#include "core/bicim.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "ortak/tarayici_vekil.hpp"

using namespace std::chrono_literals;

namespace {

struct Ortam {
    GeciciKlasor tmp;
    std::string veri = tmp / "veri";
    std::string mesaj = tmp / "mesaj.txt";

    Ortam() { klasorOlustur(tmp / "calisma", 0700); }
    // Linux: the single-instance lock in a runtime folder of the test's own, so that parallel
    // tests cannot see each other; Windows ignores it (the mutex is per logon).
    // With `tarayici` the child finds the stand-in browser that the test has put in place
    // (TarayiciVekili); otherwise it finds no browser at all.
    std::vector<std::string> ortam(std::vector<std::string> ekler = {}, bool tarayici = false) const {
        std::vector<std::string> e = {"QUORVIN_VERI=" + veri, "QUORVIN_TEST_MESAJ=" + mesaj,
                                      "XDG_RUNTIME_DIR=" + tmp / "calisma"};
        if (!tarayici)
            for (auto& y : tarayicisizOrtam(tmp)) e.push_back(y);
        e.insert(e.end(), ekler.begin(), ekler.end());
        return urunOrtami(e);
    }
    std::string oku(std::string_view ad) const { return dosyaOku(yolBirlestir(veri, ad)).value_or("<yok>"); }
};

const std::regex zamanli("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} (.*)$");

// The messages of the log, without their time stamps (which must be there).
std::vector<std::string> mesajlar(const std::string& veri) {
    std::vector<std::string> o;
    for (const auto& s : gunlukSatirlari(veri)) {
        std::smatch m;
        if (std::regex_match(s, m, zamanli))
            o.push_back(m[1]);
        else
            o.push_back("<damgasız> " + s);
    }
    return o;
}

// How many log messages are exactly this one (the console adds lines of its own).
size_t kacKez(const std::vector<std::string>& mesajlar, std::string_view mesaj) {
    return static_cast<size_t>(std::count(mesajlar.begin(), mesajlar.end(), mesaj));
}

bool baslangicVar(const std::vector<std::string>& mesajlar) {
    return std::any_of(mesajlar.begin(), mesajlar.end(),
                       [](const std::string& m) { return m.find("başlatıldı") != std::string::npos; });
}

std::string baslangicSatiri(std::string_view kod) {
    return bicim("%s 2.2.0 başlatıldı (%s)", urunBul(kod).Ad, isletimAdi());
}

TEST(Surum, YalnizSurumuYazarVeHicbirSeyYapmaz) {
    struct Vaka {
        const char* kod;
        std::vector<std::string> argumanlar;
        const char* beklenen;
    };
    const std::vector<Vaka> durumlar = {
        {"nakro", {"--surum"}, "NAKRO 2.2.0\n"},
        {"nakro", {"-V"}, "NAKRO 2.2.0\n"},
        {"nakro", {"--SURUM", "--servis"}, "NAKRO 2.2.0\n"},
        {"nakro", {"--servis", "--kiosk", "--Surum"}, "NAKRO 2.2.0\n"},
        {"nakro", {"baska", "mailto:a@b.c", "-v"}, "NAKRO 2.2.0\n"},
        // The long s folds to "s" under simple case folding.
        {"nakro", {"--\u017Furum"}, "NAKRO 2.2.0\n"},
        {"dovel", {"-v"}, "DOVEL Masaüstü 2.2.0\n"},
        {"ravik", {"--surum"}, "RAVIK Kasa 2.2.0\n"},
        {"lunet", {"-V", "--pencere"}, "LUNET 2.2.0\n"},
    };
    for (const auto& d : durumlar) {
        Ortam o;
        auto c = urunCalistir(d.kod, d.argumanlar, o.ortam());
        std::string ad = std::string(d.kod) + " " + d.argumanlar.front();
        EXPECT_EQ(c.cikisKodu, 0) << ad;
        EXPECT_EQ(c.cikti, d.beklenen) << ad;
        EXPECT_FALSE(varMi(o.veri)) << ad << ": data folder made";
        EXPECT_FALSE(varMi(o.mesaj)) << ad;
    }
}

TEST(Servis, KonsoluAcarKioskuVeTekOrnegiGormez) {
    Ortam o;
    // The data folder lies two levels below a folder that exists; all of it is made.
    o.veri = o.tmp / "yok/veri";
    auto c = urunCalistir("nakro", {"--kiosk", "--SERVIS"}, o.ortam());
    EXPECT_EQ(c.cikisKodu, 0);
    EXPECT_EQ(c.cikti, "");
    EXPECT_FALSE(varMi(yolBirlestir(o.veri, "Quorvin"))) << "the override is the data folder itself";
    for (const char* alt : {"depo", "gunluk", "yedekler"}) EXPECT_TRUE(klasorMu(yolBirlestir(o.veri, alt))) << alt;
    auto m = mesajlar(o.veri);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front(), "servis ekranı açıldı");
    EXPECT_EQ(kacKez(m, "servis ekranı açıldı"), 1u);
    EXPECT_FALSE(baslangicVar(m)) << "no product start";

    // "--surum" with something appended is no version switch.
    c = urunCalistir("nakro", {"--servis", "--surum=1", "-surum"}, o.ortam());
    EXPECT_EQ(c.cikisKodu, 0);
    EXPECT_EQ(c.cikti, "");
    m = mesajlar(o.veri);
    EXPECT_EQ(kacKez(m, "servis ekranı açıldı"), 2u);
    EXPECT_FALSE(baslangicVar(m));
}

TEST(VeriKlasoru, HazirlanamazsaMesajVeCikisKoduBir) {
    Ortam o;
    ASSERT_FALSE(dosyaYaz(o.tmp / "dosya", "düz bir dosya"));
    o.veri = o.tmp / "dosya/veri";
    for (const char* ek : {"--servis", "--kiosk"}) {
        ASSERT_FALSE(dosyaSil(o.mesaj));
        auto c = urunCalistir("dovel", {ek}, o.ortam());
        EXPECT_EQ(c.cikisKodu, 1) << ek;
        EXPECT_EQ(c.cikti, "") << ek;
        auto kutu = dosyaOku(o.mesaj).value_or("");
        const std::string bas = "DOVEL Masaüstü\nVeri klasörü hazırlanamadı: ";
        EXPECT_EQ(kutu.substr(0, bas.size()), bas) << ek;
        // Caption, then the text with a non-empty error text, then nothing else.
        EXPECT_GT(kutu.size(), bas.size() + 1) << ek;
        EXPECT_EQ(std::count(kutu.begin(), kutu.end(), '\n'), 2) << kutu;
    }
}

TEST(IlkOrnek, BaslangicSatiriniYazarVeEskiIstegiSiler) {
    Ortam o;
    ASSERT_FALSE(klasorOlustur(o.veri));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(o.veri, "one.istek"), "1"));
    // Not set up: the setup console is tried and, with no browser to show it, the program
    // reports that and ends.
    auto c = urunCalistir("dovel", {"--pencere"}, o.ortam());
    EXPECT_EQ(c.cikisKodu, 0);
    EXPECT_EQ(c.cikti, "");
    EXPECT_FALSE(varMi(yolBirlestir(o.veri, "one.istek")));
    auto satirlar = gunlukSatirlari(o.veri);
    ASSERT_GE(satirlar.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(satirlar[0], m, zamanli)) << satirlar[0];
    EXPECT_EQ(m[1], baslangicSatiri("dovel"));
    EXPECT_EQ(kacKez(mesajlar(o.veri), baslangicSatiri("dovel")), 1u);
    EXPECT_NE(dosyaOku(o.mesaj).value_or("").find("Pencere bileşeni bulunamadı."), std::string::npos);
}

TEST(IkinciOrnek, IstegiDosyayaYazarVeBiter) {
    Ortam o;
    GeciciKlasor baska;       // a second instance's own data folder
    TarayiciVekili tarayici;  // keeps the first instance's setup console open until it is killed
    auto ilkAyar = urunAyari("nakro", {}, o.ortam({}, true));
    auto ilk = surecBaslat(ilkAyar);
    ASSERT_TRUE(ilk) << ilk.error().mesaj();
    struct Bitir {
        Surec& s;
        ~Bitir() {
            s.oldur();
            s.bekle();
        }
    } bitir{**ilk};
    ASSERT_TRUE(bekleKadar([&] { return !tarayici.argumanlar().empty(); }, 20s)) << "first instance did not start";
    EXPECT_EQ(mesajlar(o.veri)[0], baslangicSatiri("nakro"));

    auto ikinci = [&](const std::string& veri, std::vector<std::string> argumanlar) {
        auto ortam = o.ortam({"QUORVIN_VERI=" + veri});
        auto bas = std::chrono::steady_clock::now();
        auto c = urunCalistir("nakro", std::move(argumanlar), ortam);
        EXPECT_EQ(c.cikisKodu, 0);
        EXPECT_EQ(c.cikti, "");
        return std::chrono::steady_clock::now() - bas;
    };

    // Another data folder, on Windows: the mutex still excludes, the request lands in that folder
    // only. (On Linux the lock follows the data folder: baslangic_test_linux.cpp.)
    const std::string mailto = "MAILTO:Ali.Veli@Ornek.com.tr?subject=Merhaba Dünya";
    if (!calistirilabilirEki().empty()) {
        ASSERT_FALSE(klasorOlustur(baska.yol()));
        ASSERT_FALSE(dosyaYaz(baska / "one.istek", "eski ve uzun bir içerik"));
        auto sure = ikinci(baska.yol(), {"--kiosk"});
        EXPECT_LT(sure, 10s) << "a second instance must end at once";
        EXPECT_EQ(dosyaOku(baska / "one.istek").value_or("<yok>"), "1");
        EXPECT_FALSE(varMi(baska / "mailto.istek"));
        EXPECT_TRUE(gunlukSatirlari(baska.yol()).empty()) << "a second instance writes no log line";

        ikinci(baska.yol(), {"--pencere", mailto});
        EXPECT_EQ(dosyaOku(baska / "mailto.istek").value_or("<yok>"), mailto);
    }

    // The same data folder: the first instance takes the request within its 700 ms.
    ikinci(o.veri, {});
    EXPECT_TRUE(bekleKadar([&] { return !varMi(yolBirlestir(o.veri, "one.istek")); }, 3s));
    EXPECT_FALSE(varMi(yolBirlestir(o.veri, "one.istek")));

    // The service console ignores the single-instance rule.
    ikinci(o.veri, {"--servis"});
    auto m = mesajlar(o.veri);
    EXPECT_EQ(kacKez(m, "servis ekranı açıldı"), 1u);
    EXPECT_EQ(kacKez(m, baslangicSatiri("nakro")), 1u);
    EXPECT_FALSE(varMi(yolBirlestir(o.veri, "one.istek")));

    EXPECT_TRUE((*ilk)->calisiyorMu());
    EXPECT_FALSE(varMi(yolBirlestir(o.veri, "mailto.istek")));
}

TEST(IlkOrnek, OldurulenOrnekYeniBaslangiciEngellemez) {
    Ortam o;
    // The lock in its usual place, not the test's own runtime folder.
    TarayiciVekili tarayici;  // the cloud window stays open until the test kills the program
    auto ortam = urunOrtami({"QUORVIN_VERI=" + o.veri, "QUORVIN_TEST_MESAJ=" + o.mesaj}, {"XDG_RUNTIME_DIR"});
    auto ilk = surecBaslat(urunAyari("ravik", {}, ortam));
    ASSERT_TRUE(ilk) << ilk.error().mesaj();
    bool basladi = bekleKadar([&] { return !tarayici.argumanlar().empty(); }, 20s);
    // Taken before the kill: whether the program ended on its own or still waits.
    const bool calisiyordu = (*ilk)->calisiyorMu();
    (*ilk)->oldur();
    (*ilk)->bekle();
    ASSERT_TRUE(basladi) << "the program " << (calisiyordu ? "still ran" : "had ended") << ", exit code "
                         << (*ilk)->cikisKodu().value_or(-1) << ", output: " << (*ilk)->cikti()
                         << "\nlog: " << ::testing::PrintToString(mesajlar(o.veri))
                         << "\nmessage: " << dosyaOku(o.mesaj).value_or("<none>");
    tarayici.cikisKodu(0);

    ortam = urunOrtami({"QUORVIN_VERI=" + o.veri, "QUORVIN_TEST_MESAJ=" + o.mesaj}, {"XDG_RUNTIME_DIR"});
    auto c = urunCalistir("ravik", {}, ortam);
    EXPECT_EQ(c.cikisKodu, 0);
    EXPECT_EQ(kacKez(mesajlar(o.veri), baslangicSatiri("ravik")), 2u);
    EXPECT_FALSE(varMi(yolBirlestir(o.veri, "one.istek")));
}

}  // namespace
