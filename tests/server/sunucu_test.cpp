// The local server controller on both builds: port choice, readiness, environment, command-line
// answers and the process's life (real PHP on Linux, the php_vekil stand-in on Windows).
#include "server/sunucu.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "ortak/yardimci.hpp"
#include "server/sunucu_ortak.hpp"

using namespace std::chrono_literals;

namespace {

bool dinlenebilir(int port) { return Dinleyici::dinle("127.0.0.1", port).has_value(); }

TEST_F(YerelSunucuTest, TazeBaslangicPortuSecimi) {
    struct Durum_ {
        const char* ad;
        const char* urun;
        bool kayitliVar;
        bool kayitliMesgul;
    };
    const Durum_ durumlar[] = {
        {"kayıtlı boş port olduğu gibi kullanılır", "nakro", true, false},
        {"kayıtlı port meşgulse yeni boş port seçilir; sabit port denenmez", "nakro", true, true},
        {"sabit portu olmayan ürün boş bir port alır", "ravik", false, false},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        urunKodu = d.urun;
        dosyaSil(durumDosyasi());
        std::optional<Dinleyici> tutucu;
        int kayitli = 0;
        if (d.kayitliVar) {
            auto l = Dinleyici::dinle("127.0.0.1", 0);
            ASSERT_TRUE(l);
            kayitli = l->port();
            if (d.kayitliMesgul)
                tutucu = std::move(*l);
            else
                l->kapat();
            portSakla(kayitli);
        }
        auto onceki = dosyaOku(durumDosyasi()).value_or("");

        int p = sabitPort();

        ASSERT_GT(p, 0);
        if (d.kayitliVar && !d.kayitliMesgul) {
            EXPECT_EQ(p, kayitli);
            EXPECT_EQ(dosyaOku(durumDosyasi()).value_or(""), onceki) << "the state file must not change";
        } else {
            EXPECT_NE(p, kayitli);
            EXPECT_NE(p, 47811);
            EXPECT_EQ(durumOku().Port, p) << "the chosen port is remembered";
            EXPECT_TRUE(dinlenebilir(p)) << "the chosen port is free";
        }
    }
}

TEST_F(YerelSunucuTest, PortHazirMiDenemeleriVeButcesi) {
    auto acik = Dinleyici::dinle("127.0.0.1", 0);
    ASSERT_TRUE(acik);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(portHazirMi(acik->port(), 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 300ms);

    int kapali = sakinPort();
    ASSERT_GT(kapali, 0);
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(portHazirMi(kapali, 300ms));
    auto gecen = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(gecen, 300ms);
    EXPECT_LT(gecen, 1500ms);

    // A listener that comes late is found by a later attempt.
    int gec = sakinPort();
    ASSERT_GT(gec, 0);
    std::optional<Dinleyici> gelen;
    std::thread acan([&] {
        std::this_thread::sleep_for(500ms);
        auto l = Dinleyici::dinle("127.0.0.1", gec);
        if (l) gelen = std::move(*l);
    });
    t0 = std::chrono::steady_clock::now();
    bool hazir = portHazirMi(gec, 5s);
    gecen = std::chrono::steady_clock::now() - t0;
    acan.join();
    ASSERT_TRUE(gelen) << "port " << gec << " was taken meanwhile";
    EXPECT_TRUE(hazir);
    EXPECT_GE(gecen, 400ms);
    EXPECT_LT(gecen, 3s);
}

TEST_F(YerelSunucuTest, PhpOrtaminaEklenenlerMiraslananlarinYerineGecer) {
    ortamAyarla("DOVEL_URUN", "yanlis");
    ortamAyarla("DOVEL_SERVIS", "1");
    ortamAyarla("SUNUCU_TEST_DEGISKENI", "kalır");
    auto sayi = [](const std::vector<std::string>& e, std::string_view on) {
        return std::count_if(e.begin(), e.end(), [&](const std::string& g) { return basliyor(g, on); });
    };
    const std::vector<std::string> dovel = {
        "DOVEL_CONFIG=" + configDosyasi(),
        "DOVEL_DEPO=" + depoKlasoru(),
        "DOVEL_URUN=nakro",
        "DOVEL_MASAUSTU_SURUM=2.2.0",
    };

    auto e = yerelSunucu.ortam();
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(e.end() - 4, e.end()), dovel);
    EXPECT_EQ(sayi(e, "DOVEL_URUN="), 1);
    EXPECT_EQ(sayi(e, "DOVEL_SERVIS="), 0) << "closed sign-in period: no flag, inherited or not";
    EXPECT_EQ(sayi(e, "SUNUCU_TEST_DEGISKENI=kalır"), 1);

    yerelSunucu.servisAcikMiAyarla([] { return true; });
    e = yerelSunucu.ortam();
    EXPECT_EQ(e.back(), "DOVEL_SERVIS=1");
    EXPECT_EQ(sayi(e, "DOVEL_SERVIS="), 1);
    ortamSil("SUNUCU_TEST_DEGISKENI");
}

TEST_F(YerelSunucuTest, PhpYokken) {
    // Linux also finds PHP on PATH.
    struct YolGeriKoy {
        std::optional<std::string> eski = ortamVarsa("PATH");
        ~YolGeriKoy() {
            if (eski) ortamAyarla("PATH", *eski);
        }
    } geriKoy;
    ortamAyarla("PATH", "");
    ASSERT_EQ(phpYolu(), "");
    portSakla(sakinPort());
    auto a = yerelSunucu.baslat(false);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().metin, "PHP hazır değil");
    EXPECT_EQ(yerelSunucu.surecKimligi(), 0);
    EXPECT_FALSE(yerelSunucu.calisiyor());
    EXPECT_EQ(yerelSunucu.cli("vt-denetle", json::object()), (json{{"ok", false}, {"mesaj", "PHP hazır değil."}}));
}

TEST_F(YerelSunucuTest, CliSonSatirdakiNesneyiDondurur) {
    phpKur(veri.yol());
    cliBetigiYaz(uygulama.yol());
    struct Durum_ {
        const char* islem;
        json beklenen;
    };
    const Durum_ durumlar[] = {
        // An object on the last line counts even when the status is an error.
        {"ret", {{"ok", false}, {"mesaj", "reddedildi"}, {"kod", 7}}},
        {"bosluklu", {{"ok", true}, {"mesaj", "boşluklu"}}},
        {"bozuk", {{"ok", false}, {"mesaj", "İşlem başarısız: çıkış kodu 3"}}},
        {"sessiz", {{"ok", false}, {"mesaj", "İşlem başarısız"}}},
        {"dizi", {{"ok", false}, {"mesaj", "İşlem başarısız"}}},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.islem);
        EXPECT_EQ(yerelSunucu.cli(d.islem, json::object()), d.beklenen);
    }
}

TEST_F(YerelSunucuTest, CliGirdisiKlasoruVeOrtami) {
    phpKur(veri.yol());
    cliBetigiYaz(uygulama.yol());
    ortamAyarla("DOVEL_URUN", "yanlis");
    json istek = {{"firma", "Çınar Gıda Ltd. Şti."}, {"adet", 3}, {"bos", ""}};

    auto c = yerelSunucu.cli("yanki", istek);
    ASSERT_EQ(c.value("ok", false), true) << c.dump();
    EXPECT_EQ(c["istek"], istek);
    auto argv = c["argv"].get<std::vector<std::string>>();
    ASSERT_GE(argv.size(), 2u);
    EXPECT_EQ(argv.back(), "yanki");
    EXPECT_EQ(argv[argv.size() - 2], yolBirlestir(uygulama.yol(), "cli", "masaustu.php"));
    std::error_code hk;
    EXPECT_TRUE(std::filesystem::equivalent(fsYol(c["klasor"].get<std::string>()), fsYol(uygulama.yol()), hk))
        << c["klasor"];
    EXPECT_EQ(c["ortam"], (json{{"DOVEL_CONFIG", configDosyasi()},
                                {"DOVEL_DEPO", depoKlasoru()},
                                {"DOVEL_URUN", "nakro"},
                                {"DOVEL_MASAUSTU_SURUM", "2.2.0"}}));

    // The sign-in period is asked at each call.
    yerelSunucu.servisAcikMiAyarla([] { return true; });
    c = yerelSunucu.cli("yanki", istek);
    EXPECT_EQ(c["ortam"].value("DOVEL_SERVIS", ""), "1");

    // Text that is not UTF-8 reaches PHP replaced instead of failing the call.
    c = yerelSunucu.cli("yanki", json{{"ad", "a\xff"}});
    ASSERT_EQ(c.value("ok", false), true) << c.dump();
    EXPECT_EQ(c["istek"]["ad"], "a\xEF\xBF\xBD");
}

TEST_F(YerelSunucuTest, HataGunluguSiniriAsincaKenaraAlinir) {
    ortamAyarla("QUORVIN_UYGULAMA", kaynakYolu("uygulama"));
    phpKur(veri.yol());
    int p = sakinPort();
    ASSERT_GT(p, 0);
    portSakla(p);
    const std::string loglar = yolBirlestir(depoKlasoru(), "logs");
    const std::string gunluk = yolBirlestir(loglar, "php-hata.log");
    ASSERT_FALSE(klasorOlustur(loglar));
    ASSERT_FALSE(dosyaYaz(gunluk, std::string(2000, 'a')));
    ASSERT_FALSE(dosyaYaz(gunluk + ".1", "eski"));
    SunucuAyari ayar = varsayilanSunucuAyari();
    ayar.hataGunluguSiniri = 1000;
    Sunucu sunucu(ayar);

    // At the start: the large log goes aside, over the older one.
    auto a = sunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(dosyaOku(gunluk + ".1").value_or(""), std::string(2000, 'a'));
    EXPECT_LT(dosyaBoyutu(gunluk).value_or(0), 1000u);

    // At the liveness check while it runs; a log within the bound stays where it is.
    ASSERT_FALSE(dosyaYaz(gunluk, std::string(900, 'b')));
    EXPECT_TRUE(sunucu.calisiyor());
    EXPECT_EQ(dosyaOku(gunluk).value_or(""), std::string(900, 'b'));
    ASSERT_FALSE(dosyaYaz(gunluk, std::string(1500, 'c')));
    EXPECT_TRUE(sunucu.calisiyor());
    EXPECT_EQ(dosyaOku(gunluk + ".1").value_or(""), std::string(1500, 'c'));
    sunucu.durdur();
}

TEST_F(YerelSunucuTest, BaslatDenetleOldurYenidenBaslat) {
    ortamAyarla("QUORVIN_UYGULAMA", kaynakYolu("uygulama"));
    phpKur(veri.yol());
    int p = sakinPort();
    ASSERT_GT(p, 0);
    portSakla(p);
    const std::string adres = bicim("http://127.0.0.1:%d/", p);

    auto a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, adres);
    EXPECT_TRUE(yerelSunucu.calisiyor());
    EXPECT_TRUE(klasorMu(yolBirlestir(depoKlasoru(), "logs")));
    auto ilk = yerelSunucu.surecKimligi();
    EXPECT_GT(ilk, 0);

    // A fresh start over a running server finds its port free again: the old process is gone.
    a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, adres);
    EXPECT_NE(yerelSunucu.surecKimligi(), ilk);
    EXPECT_EQ(durumOku().Port, p);

    auto pid = yerelSunucu.surecKimligi();
    disaridanOldur(pid);
    EXPECT_TRUE(bekleKadar([] { return !yerelSunucu.calisiyor(); }, 3s));
    EXPECT_EQ(yerelSunucu.surecKimligi(), pid) << "an ended process stays recorded";
    auto bitis = yerelSunucu.bitisDurumu();
    ASSERT_TRUE(bitis) << "the waiter records the end";
    EXPECT_TRUE(*bitis) << "a killed process ends with an error state";

    // The watchdog's restart keeps the address.
    a = yerelSunucu.baslat(true);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, adres);
    EXPECT_TRUE(yerelSunucu.calisiyor());
    EXPECT_FALSE(yerelSunucu.bitisDurumu());

    yerelSunucu.durdur();
    EXPECT_FALSE(yerelSunucu.calisiyor());
    EXPECT_EQ(yerelSunucu.surecKimligi(), 0);
    EXPECT_EQ(yerelSunucu.suankiPort(), p) << "the port survives a stop";
    EXPECT_TRUE(dinlenebilir(p)) << "the port is free right after the stop";
}

// A PHP that ends at once (here a program that takes none of its arguments) fails the start
// as soon as it has ended, not after the 10 s of the readiness wait.
TEST_F(YerelSunucuTest, HemenBitenSunucuBeklenmez) {
    auto klasor = yolBirlestir(veri.yol(), "php");
    ASSERT_FALSE(klasorOlustur(klasor));
    std::filesystem::copy_file(fsYol(fiksturYolu("yanki")), fsYol(yolBirlestir(klasor, phpProgramAdi())));
    portSakla(sakinPort());
    for (bool koru : {false, true}) {
        auto t0 = std::chrono::steady_clock::now();
        auto a = yerelSunucu.baslat(koru);
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error().metin, "Yerel sunucu başlatılamadı");
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s) << "portuKoru " << koru;
    }
}

// Another program listening on the kept port would answer the readiness wait for a PHP that
// cannot bind it: that is no start.
TEST_F(YerelSunucuTest, PortuBaskasiTutuyorsaBaslamisSayilmaz) {
    ortamAyarla("QUORVIN_UYGULAMA", kaynakYolu("uygulama"));
    phpKur(veri.yol());
    int p = sakinPort();
    portSakla(p);
    ASSERT_TRUE(yerelSunucu.baslat(false));
    yerelSunucu.durdur();
    {
        auto baskasi = Dinleyici::dinle("127.0.0.1", p);
        ASSERT_TRUE(baskasi) << baskasi.error().metin;
        auto t0 = std::chrono::steady_clock::now();
        auto a = yerelSunucu.baslat(true);
        ASSERT_FALSE(a) << *a;
        EXPECT_EQ(a.error().metin, "Yerel sunucu başlatılamadı");
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
        EXPECT_FALSE(yerelSunucu.calisiyor());
    }
    auto a = yerelSunucu.baslat(true);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, bicim("http://127.0.0.1:%d/", p));
}

}  // namespace
