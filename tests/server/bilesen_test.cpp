#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <thread>

#include "bilesen_ortak.hpp"
#include "core/ayarlar.hpp"
#include "core/json.hpp"
#include "core/ortam.hpp"

namespace {

const std::string hazir = "Bileşenler hazır";

TEST(PhpSurumSecimi, DalSirasiVeYapiAnahtariKurali) {
    struct Durum {
        const char* ad;
        std::string liste;
        std::string yol;  // chosen package path, or the error text
        bool hataMi = false;
    };
    auto yapi = [](const char* yol, const char* sha) {
        return std::string(R"({"zip": {"path": ")") + yol + R"(", "sha256": ")" + sha + R"("}})";
    };
    const std::vector<Durum> durumlar = {
        {"8.3 once gelir",
         R"({"8.4": {"nts-vs17-x64": )" + yapi("p84.zip", "aa") + R"(}, "8.3": {"nts-vs16-x64": )" +
             yapi("p83.zip", "bb") + "}}",
         "p83.zip"},
        {"8.3 yoksa 8.4",
         R"({"8.4": {"nts-vs17-x64": )" + yapi("p84.zip", "aa") + R"(}, "8.2": {"nts-vs16-x64": )" +
             yapi("p82.zip", "cc") + "}}",
         "p84.zip"},
        {"yalniz 8.2", R"({"8.2": {"nts-vs16-x64": )" + yapi("p82.zip", "cc") + "}}", "p82.zip"},
        {"yalniz eski dallar", R"({"8.1": {"nts-vs16-x64": )" + yapi("p81.zip", "dd") + R"(}, "7.4": {}})",
         "Uygun PHP sürümü bulunamadı", true},
        // Thread-safe, 32-bit and incomplete builds are passed over, and the branch after them is taken.
        {"uygun olmayan yapilar",
         R"({"8.3": {"ts-vs16-x64": )" + yapi("ts.zip", "11") + R"(, "nts-vs16-x86": )" + yapi("x86.zip", "22") +
             R"(, "nts-vs16-x64-debug": )" + yapi("debug.zip", "33") +
             R"(, "nts-a-x64": {"zip": {"path": "shasiz.zip"}},
                "nts-b-x64": )" +
             yapi("", "44") + R"(, "nts-c-x64": )" + yapi("bosozet.zip", "") +
             R"(, "nts-d-x64": {"zip": "metin"}, "nts-e-x64": 5, "version": "8.3.14"},
              "8.4": {"nts-vs17-x64": )" +
             yapi("p84.zip", "aa") + "}}",
         "p84.zip"},
        {"dalda nesne olmayan uyeler",
         R"({"8.3": {"version": "8.3.14", "date": null, "nts-vs16-x64": )" + yapi("p83.zip", "bb") + "}}", "p83.zip"},
        {"ust duzeyde nesne olmayan uye", R"({"comment": "x", "8.3": {"nts-vs16-x64": )" + yapi("p83.zip", "bb") + "}}",
         "PHP sürüm listesi okunamadı", true},
        {"json degil", "<html>bakım</html>", "PHP sürüm listesi okunamadı", true},
        {"dizi", "[1, 2]", "PHP sürüm listesi okunamadı", true},
        {"bos nesne", "{}", "Uygun PHP sürümü bulunamadı", true},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        auto s = phpSurumSec(d.liste, "https://indirme.ornek");
        if (d.hataMi) {
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().metin, d.yol);
        } else {
            ASSERT_TRUE(s) << s.error().metin;
            EXPECT_EQ(s->adres, "https://indirme.ornek/downloads/releases/" + d.yol);
        }
    }
}

TEST_F(BilesenTest, SurumListesiIndirmeSunucusundanOkunur) {
    sunucu.rota("/downloads/releases/releases.json", [](const TestIstek&, TestYanit& y) {
        y.gonder(
            200,
            R"({"8.3": {"nts-vs16-x64": {"zip": {"path": "php-8.3.14-nts-Win32-vs16-x64.zip", "sha256": "AB12"}}}})");
    });
    auto s = phpSurumBul(ayari);
    ASSERT_TRUE(s) << s.error().metin;
    EXPECT_EQ(s->adres, sunucu.adres("/downloads/releases/php-8.3.14-nts-Win32-vs16-x64.zip"));
    EXPECT_EQ(s->sha256, "AB12");
    EXPECT_EQ(adimListesi(), (std::vector<Adim>{{"PHP sürümü denetleniyor", 2}}));

    // The status is not looked at: a failing host's page is an unreadable list.
    sunucu.rota("/downloads/releases/releases.json",
                [](const TestIstek&, TestYanit& y) { y.gonder(500, "<html>hata</html>"); });
    s = phpSurumBul(ayari);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().metin, "PHP sürüm listesi okunamadı");

    // A list past 4 MiB is not read on, valid as it may be: the host could send without end.
    sunucu.rota("/downloads/releases/releases.json", [](const TestIstek&, TestYanit& y) {
        y.gonder(200, R"({"8.3": {"nts-vs16-x64": {"zip": {"path": "p.zip", "sha256": "AB"}}}, "x": ")" +
                          std::string(5 << 20, 'a') + "\"}");
    });
    s = phpSurumBul(ayari);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().metin, "PHP sürüm listesi okunamadı");

    sunucu.durdur();
    s = phpSurumBul(ayari);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().metin, "PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");
}

TEST_F(BilesenTest, HazirlikteKacanHataKaydiTakiliBirakmaz) {
    hazirlaIle([]() -> HataVar { throw std::runtime_error("beklenmedik"); });
    auto d = hazirlik.oku();
    EXPECT_FALSE(d.calisiyor);
    EXPECT_FALSE(d.tamam);
    EXPECT_EQ(d.hataMetni, "Bileşen hazırlığı beklenmedik bir hatayla bitti: beklenmedik");
}

TEST_F(BilesenTest, KurulumPaketindenHazirlanirIkinciCagriBirSeyYapmaz) {
    std::string bilesen = yolBirlestir(program, "bilesen");
    ASSERT_EQ(klasorOlustur(bilesen), std::nullopt);
    // 8.3.9 sorts after 8.3.14 byte by byte, so it is taken; the others would fail if they were.
    ASSERT_EQ(dosyaYaz(yolBirlestir(bilesen, "php-8.3.9-nts-Win32-vs16-x64.zip"), paket()), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(bilesen, "php-8.3.14-nts-Win32-vs16-x64.zip"), "bozuk"), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(bilesen, "php-8.4.1-Win32-vs17-x64.zip"), "bozuk"), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(bilesen, "php-8.4.1-nts-Win32-vs17-x86.zip"), "bozuk"), std::nullopt);
    // Left over from an earlier, broken run.
    ASSERT_EQ(klasorOlustur(yolBirlestir(veri, "php.yeni")), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(veri, "php.yeni", "eski.txt"), "eski"), std::nullopt);

    paketleHazirla();

    auto d = hazirlik.oku();
    EXPECT_EQ(d.hataMetni, "");
    EXPECT_TRUE(d.tamam);
    EXPECT_FALSE(d.calisiyor);
    EXPECT_EQ(adimListesi(), (std::vector<Adim>{{"PHP paketi kurulum dosyasından alınıyor", 20},
                                                {"PHP açılıyor", 85},
                                                {"PHP denetleniyor", 95},
                                                {hazir, 100}}));
    std::string php = yolBirlestir(veri, "php");
    EXPECT_TRUE(varMi(yolBirlestir(php, phpProgramAdi())));
    EXPECT_TRUE(varMi(yolBirlestir(php, "lib", "enchant", "README.txt")));
    EXPECT_FALSE(varMi(yolBirlestir(veri, "php.yeni")));
    EXPECT_FALSE(varMi(yolBirlestir(php, "eski.txt")));
    auto ini = dosyaOku(yolBirlestir(php, "php.ini")).value_or("");
    EXPECT_NE(ini.find("\r\nextension=curl\r\nextension=pdo_sqlite\r\nmemory_limit"), std::string::npos) << ini;
    EXPECT_NE(gunlukMetni().find("PHP hazır: "), std::string::npos);
    EXPECT_TRUE(sunucu.istekler().empty());

    // Done once: a second call neither reports nor installs.
    ASSERT_EQ(agacSil(php), std::nullopt);
    paketleHazirla();
    EXPECT_EQ(adimListesi().size(), 4u);
    EXPECT_FALSE(varMi(php));
}

TEST_F(BilesenTest, SurumListesindenIndirilirIndirilenSilinir) {
    const std::string arsiv = paket();
    listeVePaketSun(arsiv);
    std::string denetimKaydi = yolBirlestir(kok.yol(), "denetim.kayit");
    ortamAyarla("PHP_DENETIM_KAYIT", denetimKaydi);
    paketleHazirla();
    ortamSil("PHP_DENETIM_KAYIT");

    auto d = hazirlik.oku();
    EXPECT_EQ(d.hataMetni, "");
    EXPECT_TRUE(d.tamam);
    EXPECT_EQ(ozetAdimlar(), (std::vector<Adim>{{"PHP sürümü denetleniyor", 2},
                                                {"PHP indiriliyor (…)", 80},
                                                {"PHP açılıyor", 85},
                                                {"PHP denetleniyor", 95},
                                                {hazir, 100}}));
    auto adimlar = adimListesi();
    EXPECT_EQ(adimlar[1].metin, indirmeAdimi("PHP indiriliyor", 0, arsiv.size()));
    EXPECT_EQ(adimlar[adimlar.size() - 4], (Adim{indirmeAdimi("PHP indiriliyor", arsiv.size(), arsiv.size()), 80}));
    EXPECT_TRUE(varMi(yolBirlestir(veri, "php", phpProgramAdi())));
    EXPECT_TRUE(varMi(yolBirlestir(veri, "php", "php.ini")));
    EXPECT_FALSE(varMi(yolBirlestir(veri, "php-indirilen.zip")));
    // The self-check runs in the shell's own working folder.
    std::string cwd = yolMetni(std::filesystem::current_path());
    EXPECT_NE(dosyaOku(denetimKaydi).value_or("").find("klasor=" + cwd + "\n"), std::string::npos)
        << dosyaOku(denetimKaydi).value_or("(kayıt yok)");
}

struct BasarisizlikDurumu {
    const char* ad;
    std::function<void(BilesenTest&)> hazirla;
    std::string hata;  // the text, or its start when it ends in "…"
    Adim sonAdim;
};

void PrintTo(const BasarisizlikDurumu& d, std::ostream* o) { *o << d.ad; }

class BasarisizHazirlik : public BilesenTest, public ::testing::WithParamInterface<BasarisizlikDurumu> {};

std::string crcBozukPaket() {
    ZipYazici z;
    ZipYazici::Secenek crc;
    crc.yanlisCrc = true;
    z.ekle("php.exe", std::string(1000, 'p'), crc);
    return z.bitir();
}

// Every failure leaves the error text with the last step and percent, and logs it.
TEST_P(BasarisizHazirlik, HataMetniVeSonAdimKalir) {
    const auto& d = GetParam();
    d.hazirla(*this);
    paketleHazirla();

    auto durum = hazirlik.oku();
    EXPECT_FALSE(durum.calisiyor);
    EXPECT_FALSE(durum.tamam);
    if (d.hata.ends_with("…"))
        EXPECT_TRUE(durum.hataMetni.starts_with(d.hata.substr(0, d.hata.size() - 3))) << durum.hataMetni;
    else
        EXPECT_EQ(durum.hataMetni, d.hata);
    Adim son{durum.adim, durum.yuzde};
    if (d.sonAdim.metin == "PHP indiriliyor (…)") {
        auto boyut = paket().size();
        son.metin = son.metin == indirmeAdimi("PHP indiriliyor", boyut, boyut) ? d.sonAdim.metin : son.metin;
    }
    EXPECT_EQ(son, d.sonAdim);
    EXPECT_NE(gunlukMetni().find("bileşen hazırlığı başarısız: " + durum.hataMetni), std::string::npos);
    EXPECT_FALSE(varMi(yolBirlestir(veri, "php-indirilen.zip")));
    EXPECT_FALSE(varMi(yolBirlestir(veri, "php.yeni"))) << "the staging folder is removed";
    // Standard error is collected with the output into the text.
    if (std::string(d.ad) == "UyariliSqliteYok")
        EXPECT_NE(durum.hataMetni.find("Unable to load dynamic library 'pdo_sqlite'"), std::string::npos)
            << durum.hataMetni;
}

INSTANTIATE_TEST_SUITE_P(
    Durumlar, BasarisizHazirlik,
    ::testing::Values(
        BasarisizlikDurumu{"SunucuYok",
                           [](BilesenTest& t) { t.sunucu.durdur(); },
                           "PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.",
                           {"PHP sürümü denetleniyor", 2}},
        BasarisizlikDurumu{"UygunSurumYok",
                           [](BilesenTest& t) {
                               t.sunucu.rota("/downloads/releases/releases.json", [](const TestIstek&, TestYanit& y) {
                                   y.gonder(200,
                                            R"({"8.1": {"nts-vs16-x64": {"zip": {"path": "a.zip", "sha256": "aa"}}}})");
                               });
                           },
                           "Uygun PHP sürümü bulunamadı",
                           {"PHP sürümü denetleniyor", 2}},
        BasarisizlikDurumu{"OzetTutmadi",
                           [](BilesenTest& t) { t.listeVePaketSun(t.paket(), sha256Hex("başka")); },
                           "PHP indiriliyor: dosya doğrulanamadı (SHA-256 tutmadı)",
                           {"PHP indiriliyor (…)", 80}},
        BasarisizlikDurumu{"PaketYok",
                           [](BilesenTest& t) {
                               t.listeVePaketSun(t.paket());
                               t.sunucu.rota("/downloads/releases/php-8.3.14-nts-Win32-vs16-x64.zip",
                                             [](const TestIstek&, TestYanit& y) { y.gonder(404, "yok"); });
                           },
                           "PHP indiriliyor: sunucu 404 döndürdü",
                           {"PHP sürümü denetleniyor", 2}},
        // The downloaded package and the staging folder are both deleted.
        BasarisizlikDurumu{"BozukPaket",
                           [](BilesenTest& t) { t.listeVePaketSun(crcBozukPaket()); },
                           "zip arşivi bozuk: …",
                           {"PHP açılıyor", 85}},
        BasarisizlikDurumu{"SqliteYok",
                           [](BilesenTest& t) { t.listeVePaketSun(t.paket(PhpVekili::SqliteYok)); },
                           "PHP çalıştırılamadı: …",
                           {"PHP denetleniyor", 95}},
        // A start-up warning that names the module does not count as SQLite support.
        BasarisizlikDurumu{"UyariliSqliteYok",
                           [](BilesenTest& t) { t.listeVePaketSun(t.paket(PhpVekili::UyariliSqliteYok)); },
                           "PHP çalıştırılamadı: …",
                           {"PHP denetleniyor", 95}}),
    [](const ::testing::TestParamInfo<BasarisizlikDurumu>& i) { return std::string(i.param.ad); });

TEST_F(BilesenTest, DenetimiGecemeyenPhpTekrardaDaHazirSayilmaz) {
    listeVePaketSun(paket(PhpVekili::SqliteYok));
    paketleHazirla();
    auto d = hazirlik.oku();
    ASSERT_TRUE(d.hataMetni.starts_with("PHP çalıştırılamadı: ")) << d.hataMetni;
    EXPECT_NE(d.hataMetni.find("SQLITE-YOK"), std::string::npos) << d.hataMetni;
    // The new folder stays, so phpYolu finds it.
    EXPECT_EQ(phpYolu(), yolBirlestir(veri, "php", phpProgramAdi()));
    EXPECT_TRUE(bilesenHazirMi());

    // "Tekrar dene": the PHP found is checked again and fails the same way.
    size_t once = adimListesi().size();
    bilesenHazirla(ayari);
    d = hazirlik.oku();
    EXPECT_FALSE(d.tamam);
    EXPECT_TRUE(d.hataMetni.starts_with("PHP çalıştırılamadı: ")) << d.hataMetni;
    EXPECT_NE(d.hataMetni.find("SQLITE-YOK"), std::string::npos) << d.hataMetni;
    auto adimlar = adimListesi();
    ASSERT_EQ(adimlar.size(), once + 1);
    EXPECT_EQ(adimlar.back(), (Adim{"PHP denetleniyor", 95}));
}

TEST_F(BilesenTest, AyniAndaIkinciHazirlikBaslamaz) {
    std::mutex m;
    std::condition_variable kv;
    bool basladi = false, birak = false;
    std::atomic<int> calisma{0};
    auto kur = [&]() -> HataVar {
        ++calisma;
        std::unique_lock k(m);
        basladi = true;
        kv.notify_all();
        // Bounded, so that a second run started by mistake fails the test instead of hanging it.
        kv.wait_for(k, std::chrono::seconds(10), [&] { return birak; });
        return Hata("denemede başarısız");
    };
    std::thread ilk([&] { hazirlaIle(kur); });
    {
        std::unique_lock k(m);
        kv.wait(k, [&] { return basladi; });
    }
    EXPECT_TRUE(hazirlik.oku().calisiyor);
    hazirlaIle(kur);  // returns at once
    EXPECT_EQ(calisma.load(), 1);
    {
        std::lock_guard k(m);
        birak = true;
    }
    kv.notify_all();
    ilk.join();
    auto d = hazirlik.oku();
    EXPECT_FALSE(d.calisiyor);
    EXPECT_EQ(d.hataMetni, "denemede başarısız");

    // After a failure the console may start it again; the error is cleared at the start.
    HataVar gorulen = Hata("?");
    hazirlaIle([&]() -> HataVar {
        gorulen = Hata(hazirlik.oku().hataMetni);
        return std::nullopt;
    });
    EXPECT_EQ(gorulen->metin, "");
    EXPECT_TRUE(hazirlik.oku().tamam);
}

}  // namespace
