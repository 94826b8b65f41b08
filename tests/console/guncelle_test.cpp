// Update check, download, verification and the start of the installer, against a loopback
// stand-in of the vendor API.
#include "console/guncelle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "console/api.hpp"
#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"
#include "window/pencere.hpp"

namespace {

class GuncelleTest : public ::testing::Test {
protected:
    GeciciKlasor veri;
    TestHttpSunucu sunucu;
    std::string kurulum;  // the installer's bytes: the stand-in program itself
    std::string kayit;

    void SetUp() override {
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ortamAyarla("QUORVIN_SUNUCU", sunucu.adres("/"));
        ASSERT_FALSE(klasorleriHazirla());
        servisKoduAyarla("");
        kurulum = dosyaOku(fiksturYolu("kurulum_vekil")).value_or("");
        ASSERT_FALSE(kurulum.empty());
        kayit = veri / "kurulum-kaydi.txt";
        ortamAyarla("QUORVIN_VEKIL_KURULUM", kayit);
        while (cikisIstegi.dene()) {
        }
    }

    void surum(json yanit) {
        sunucu.rota("/api/surum", [yanit](const TestIstek&, TestYanit& y) { y.gonder(200, yanit.dump()); });
    }
    json yeniSurum(std::string sha = "") {
        json j{{"ok", true}, {"guncelleme", true}, {"surum", "2.3.0"}, {"baslik", "Yeni sürüm"}};
        if (!sha.empty()) j["sha256"] = sha;
        return j;
    }
    void indirme(int durum, std::string govde, TestBasliklar b = {}) {
        sunucu.rota("/api/surum-indir", [=](const TestIstek&, TestYanit& y) { y.gonder(durum, govde, b); });
    }
    std::string dosya(std::string surum = "2.3.0") { return veri / kurulumDosyaAdi(surum); }
    bool kurulumCalisti() {
        for (int i = 0; i < 100; ++i) {
            if (varMi(kayit)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST_F(GuncelleTest, DenetimKaydiVeDurum) {
    surum(json{{"ok", true},
               {"guncelleme", true},
               {"surum", "2.3.0"},
               {"notlar", "n"},
               {"zorunlu", true},
               {"sha256", "ab"},
               {"baslik", 5}});
    auto b = guncellemeDenetle();
    ASSERT_TRUE(b) << b.error().metin;
    EXPECT_EQ(guncellemeJson(*b),
              json({{"var", true}, {"surum", "2.3.0"}, {"notlar", "n"}, {"zorunlu", true}, {"sha256", "ab"}}));
    EXPECT_FALSE(durumOku().SonGuncelleme.empty());
    auto istek = jsonCoz(sunucu.istekler().back().Govde).value();
    EXPECT_EQ(istek["surum"], "2.2.0");
    EXPECT_EQ(istek["urun"], "nakro");
    EXPECT_TRUE(istek.contains("cihaz_adi") && istek.contains("isletim"));
    EXPECT_FALSE(istek.contains("servis_kod"));

    surum(json{{"ok", false}, {"mesaj", "Cihaz kayıtlı değil."}});
    auto red = guncellemeDenetle();
    ASSERT_FALSE(red);
    EXPECT_EQ(red.error().metin, "Cihaz kayıtlı değil.");
}

TEST_F(GuncelleTest, ServisKoduYalnizcaAcikDonemde) {
    surum(json{{"ok", true}, {"guncelleme", false}});
    servisKoduAyarla("AB12");
    guncellemeDenetle();
    EXPECT_FALSE(jsonCoz(sunucu.istekler().back().Govde)->contains("servis_kod")) << "no open period";
    durumDegistir([](Durum& d) { d.ServisBitis = rfc3339(std::chrono::system_clock::now() + std::chrono::hours(1)); });
    guncellemeDenetle();
    EXPECT_EQ((*jsonCoz(sunucu.istekler().back().Govde))["servis_kod"], "AB12");
}

TEST_F(GuncelleTest, GuncelseIndirmeYok) {
    surum(json{{"ok", true}, {"guncelleme", false}});
    auto h = guncellemeUygula();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Program güncel.");
    for (const auto& i : sunucu.istekler()) EXPECT_NE(i.Yol, "/api/surum-indir");
}

TEST_F(GuncelleTest, IndirmeReddi) {
    surum(yeniSurum());
    indirme(200, R"({"mesaj":"Lisans süresi dolmuş."})", {{"Content-Type", "application/json; charset=utf-8"}});
    auto h = guncellemeUygula();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Güncelleme indirilemedi: Lisans süresi dolmuş.");
    indirme(403, "yasak");
    h = guncellemeUygula();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Güncelleme indirilemedi: ");
    EXPECT_FALSE(varMi(dosya()));
}

TEST_F(GuncelleTest, IndirmeIstegiVeBaglantiYok) {
    surum(yeniSurum());
    // The download request is the update request with the new version in place of ours.
    sunucu.rota("/api/surum-indir", [](const TestIstek&, TestYanit& y) { y.kes(); });
    auto h = guncellemeUygula();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Güncelleme indirilemedi: bağlantı yok.");
    const auto istekler = sunucu.istekler();
    const TestIstek* indirmeIstegi = nullptr;
    for (const auto& i : istekler)
        if (i.Yol == "/api/surum-indir") indirmeIstegi = &i;
    ASSERT_NE(indirmeIstegi, nullptr);
    EXPECT_EQ(indirmeIstegi->Yontem, "POST");
    EXPECT_EQ(indirmeIstegi->baslik("content-type"), "application/json");
    json beklenen = guncellemeIstegi();
    beklenen["surum"] = "2.3.0";
    EXPECT_EQ(jsonCoz(indirmeIstegi->Govde).value_or(json()), beklenen) << indirmeIstegi->Govde;
    EXPECT_FALSE(varMi(dosya()));
    EXPECT_FALSE(varMi(kayit));
}

TEST_F(GuncelleTest, OzetKurallari) {
    const std::string dogru = sha256Hex(kurulum);
    std::string buyuk = dogru;
    for (auto& c : buyuk) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Durum {
        std::string baslikOzeti, denetimOzeti;
        bool gecer;
    };
    const Durum durumlar[] = {
        {buyuk, "", true},                     // the header, in capitals
        {"", dogru, true},                     // the check's digest when the header is absent
        {buyuk, dogru, true},                  // both agree, whatever the letter case
        {dogru, std::string(64, '0'), false},  // a header naming another digest is refused
        {std::string(64, '0'), dogru, false},
        {"", "", false},  // nothing to verify against
    };
    for (const auto& d : durumlar) {
        dosyaSil(kayit);
        // The installer of the case before may still run from that file (Windows keeps a running
        // program's file), so it is gone only once that has ended.
        ASSERT_TRUE(bekleKadar([&] { return !dosyaSil(dosya()) && !varMi(dosya()); }, std::chrono::seconds(10)));
        surum(yeniSurum(d.denetimOzeti));
        TestBasliklar b = {{"Content-Type", "application/octet-stream"}};
        if (!d.baslikOzeti.empty()) b.push_back({"X-Content-SHA256", d.baslikOzeti});
        indirme(200, kurulum, b);
        auto h = guncellemeUygula();
        if (d.gecer) {
            EXPECT_FALSE(h) << h->metin;
            EXPECT_TRUE(varMi(dosya()));
            ASSERT_TRUE(kurulumCalisti());
            EXPECT_EQ(dosyaOku(kayit).value_or(""), "/S\n/GUNCELLEME\n");
        } else {
            ASSERT_TRUE(h);
            EXPECT_EQ(h->metin, "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).");
            EXPECT_FALSE(varMi(dosya())) << "a file that failed verification never gets the name";
            EXPECT_EQ(desenBul(veri.yol(), "guncelleme-*").size(), 0u) << "nor stays under another";
        }
    }
}

// Bodies that break off, never end or lie about their length: each is refused, nothing of it
// stays in the data folder and no installer is started (the small-disk run is Linux's own).
TEST_F(GuncelleTest, KesikSonsuzVeYalanUzunluk) {
    surum(yeniSurum(std::string(64, 'a')));
    const TestBasliklar ikili = {{"Content-Type", "application/octet-stream"}};
    auto uzunlukla = [ikili](long long n) {
        auto b = ikili;
        b.push_back({"Content-Length", std::to_string(n)});
        return b;
    };
    auto sonsuz = [](TestYanit& y) {
        for (size_t k = 0; y.yazilabildi() && k < (size_t{256} << 20); k += 65536) y.desenYaz(65536, k);
    };
    struct Durum {
        const char* ad;
        std::function<void(TestYanit&)> govde;
        std::string hata;
    };
    const Durum durumlar[] = {
        {"kısa gövde",
         [&](TestYanit& y) {
             y.basla(200, uzunlukla(100000));
             y.yaz(std::string(1000, 'x'));
             y.kes();
         },
         "Güncelleme indirme yarıda kesildi."},
        {"sonsuz gövde",
         [&](TestYanit& y) {
             y.basla(200, ikili);
             sonsuz(y);
         },
         "Güncelleme indirilemedi: dosya 4 MB sınırını aşıyor."},
        {"sınırın üstünde bildirilen uzunluk",
         [&](TestYanit& y) {
             y.basla(200, uzunlukla(2LL << 30));
             sonsuz(y);
         },
         "Güncelleme indirilemedi: dosya 4 MB sınırını aşıyor."},
        {"gönderilenden kısa bildirilen uzunluk",
         [&](TestYanit& y) {
             y.basla(200, uzunlukla(1 << 20));
             sonsuz(y);
         },
         "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı)."},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        auto govde = d.govde;
        sunucu.rota("/api/surum-indir", [govde](const TestIstek&, TestYanit& y) { govde(y); });
        auto h = guncellemeUygula(std::chrono::seconds(60), 4 << 20);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->metin, d.hata);
        EXPECT_TRUE(desenBul(veri.yol(), "guncelleme-*").empty()) << "neither the name nor the temporary file";
        EXPECT_FALSE(varMi(kayit)) << "no installer is started";
    }
}

TEST_F(GuncelleTest, SurumMetniVeriKlasorundenCikamaz) {
    EXPECT_EQ(kurulumDosyaAdi("2.3.0"), "guncelleme-2.3.0.exe");
    EXPECT_EQ(kurulumDosyaAdi("../../x\\y:z"), "guncelleme-.._.._x_y_z.exe");
    surum(json{{"ok", true}, {"guncelleme", true}, {"surum", "../../kotu"}});
    indirme(200, kurulum, {{"X-Content-SHA256", sha256Hex(kurulum)}});
    EXPECT_FALSE(guncellemeUygula());
    EXPECT_TRUE(varMi(veri / "guncelleme-.._.._kotu.exe"));
}

TEST_F(GuncelleTest, UygulamaIslemiCikisIster) {
    surum(yeniSurum(sha256Hex(kurulum)));
    indirme(200, kurulum);
    auto y = guncelleUygulaIslemi(json::object());
    EXPECT_EQ(y, json({{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}}));
    EXPECT_FALSE(cikisIstegi.dene()) << "the quit request comes 1.5 s later";
    EXPECT_TRUE(cikisIstegi.alBekle(std::chrono::seconds(5)).has_value());
    ASSERT_TRUE(kurulumCalisti());
}

}  // namespace
