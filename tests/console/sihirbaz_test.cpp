// The console's opening flow with a stand-in for the window: the stand-in loads the page over
// HTTP as a browser would, and the test decides when "its" window goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/sihirbaz_sunucu.hpp"
#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/http.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "ortak/yardimci.hpp"

namespace {

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;

// What the window stand-in saw and did.
struct SahtePencere {
    PencereAyar ayar;
    std::string jeton;
    std::atomic<int> kapatma{0};
    Sinyal kapatildi;

    // Loads the page and takes the token from the address's fragment, as the page's script
    // does; the fragment is not sent.
    bool sayfayiAc(const PencereAyar& a) {
        ayar = a;
        auto diyez = a.Adres.find('#');
        if (diyez == std::string::npos) return false;
        jeton = a.Adres.substr(diyez + 1);
        HttpIstek i;
        i.url = a.Adres.substr(0, diyez);
        auto y = httpGonder(i);
        if (!y || y->durum != 200) return false;
        return y->govde.find(jeton) == std::string::npos;  // the page itself carries no token
    }
    // The page's "baslat".
    std::string baslat() {
        HttpIstek i;
        i.yontem = "POST";
        i.url = "http://127.0.0.1:" + std::to_string(port()) + "/baslat";
        i.basliklar = {{"X-Jeton", jeton}, {"Content-Type", "application/json"}};
        i.govde = "{}";
        auto y = httpGonder(i);
        return y ? y->govde : "(bağlantı yok: " + y.error().metin + ")";
    }
    int port() const {
        auto p = ayar.Adres.find(':', 7);
        return std::stoi(ayar.Adres.substr(p + 1));
    }
};

class SihirbazTest : public ::testing::Test {
protected:
    GeciciKlasor veri;
    SahtePencere pencere;
    std::vector<std::string> hatalar;
    SihirbazAyari ayar;

    void SetUp() override {
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ASSERT_FALSE(klasorleriHazirla());
        ASSERT_FALSE(dosyaYaz(configDosyasi(), "<?php return [];"));
        ayar.pencereKapat = [this] {
            ++pencere.kapatma;
            pencere.kapatildi.kapat();
        };
        ayar.hataGoster = [this](std::string_view m) { hatalar.emplace_back(m); };
        ayar.kisaDonus = 400ms;
        ayar.enUzunBekleme = 5s;
    }
};

TEST_F(SihirbazTest, BaslatPencereyiBirKezKapatir) {
    for (std::string kip : {"kurulum", "servis"}) {
        pencere.kapatma = 0;
        pencere.kapatildi = Sinyal();
        ayar.pencereAc = [&](const PencereAyar& a) -> HataVar {
            EXPECT_TRUE(pencere.sayfayiAc(a));
            EXPECT_EQ(pencere.baslat(), "{\"ok\":true}\n");
            EXPECT_EQ(pencere.baslat(), "{\"ok\":true}\n");
            // The window stays until the console closes it.
            EXPECT_TRUE(pencere.kapatildi.bekle(5s));
            std::this_thread::sleep_for(100ms);
            return std::nullopt;
        };
        EXPECT_TRUE(sihirbazCalistir(kip, ayar)) << kip;
        EXPECT_EQ(pencere.kapatma, 1) << kip;
        EXPECT_TRUE(hatalar.empty());

        const auto& a = pencere.ayar;
        std::string beklenen = "http://127.0.0.1:" + std::to_string(pencere.port()) + "/";
        if (kip == "servis") beklenen += "servis";
        EXPECT_EQ(a.Adres, beklenen + "#" + pencere.jeton);
        EXPECT_EQ(pencere.jeton.size(), 24u);
        EXPECT_EQ(a.Profil, "sihirbaz");
        EXPECT_EQ(a.Baslik, "");
        EXPECT_FALSE(a.TamEkr);
        EXPECT_FALSE(a.Kiosk);
        EXPECT_EQ(a.Genislik, 1100);
        EXPECT_EQ(a.Yukseklik, 760);
        // The console's server went with it.
        EXPECT_FALSE(baglan("127.0.0.1", pencere.port(), 300ms));
    }
}

TEST_F(SihirbazTest, KabugunKapattigiPencereHataSayilmaz) {
    // A browser window that the shell kills after "baslat" reports "çıkış kodu 1".
    ayar.kapatildiMi = [this] { return pencere.kapatma > 0; };
    ayar.pencereAc = [&](const PencereAyar& a) -> HataVar {
        EXPECT_TRUE(pencere.sayfayiAc(a));
        pencere.baslat();
        EXPECT_TRUE(pencere.kapatildi.bekle(5s));
        return Hata("çıkış kodu 1");
    };
    EXPECT_TRUE(sihirbazCalistir("kurulum", ayar));
    EXPECT_TRUE(hatalar.empty());
}

TEST_F(SihirbazTest, GecKapatmaSonrakiPencereyeUlasmaz) {
    // The window goes by itself right after "baslat", before the console's delayed close: the
    // driver then opens the application window, which that close must never reach.
    ayar.pencereAc = [&](const PencereAyar& a) -> HataVar {
        EXPECT_TRUE(pencere.sayfayiAc(a));
        EXPECT_EQ(pencere.baslat(), "{\"ok\":true}\n");
        return std::nullopt;
    };
    EXPECT_TRUE(sihirbazCalistir("kurulum", ayar));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(pencere.kapatma, 0);
}

TEST_F(SihirbazTest, PencereAcilamazsaMesajVeYanlis) {
    ayar.pencereAc = [](const PencereAyar&) -> HataVar { return Hata("pencere açılamadı: deneme"); };
    EXPECT_FALSE(sihirbazCalistir("kurulum", ayar));
    EXPECT_EQ(hatalar, std::vector<std::string>{"pencere açılamadı: deneme"});
    EXPECT_EQ(pencere.kapatma, 0);
}

TEST_F(SihirbazTest, KullaniciKapatirsaHemenYanlis) {
    Saat::time_point kapandi;
    ayar.pencereAc = [&](const PencereAyar& a) -> HataVar {
        EXPECT_TRUE(pencere.sayfayiAc(a));
        std::this_thread::sleep_for(600ms);  // longer than kisaDonus: the user closed it
        kapandi = Saat::now();
        return std::nullopt;
    };
    EXPECT_FALSE(sihirbazCalistir("kurulum", ayar));
    // Timed from the window's close, not the console's start: a loaded machine stretches the
    // page's first request, while the fault is waiting out enUzunBekleme (5 s) after the close.
    EXPECT_LT(Saat::now() - kapandi, 2500ms);
    EXPECT_EQ(pencere.kapatma, 0);
}

TEST_F(SihirbazTest, DevredilenPencereBaslatiBekler) {
    std::thread sayfa;
    ayar.pencereAc = [&](const PencereAyar& a) -> HataVar {
        // The page went to a browser that was already running: the call comes back at once and
        // the page goes on by itself.
        pencere.ayar = a;
        sayfa = std::thread([&, a] {
            std::this_thread::sleep_for(700ms);
            EXPECT_TRUE(pencere.sayfayiAc(a));
            // The console stops at once when it is finished, so this answer may be cut off.
            pencere.baslat();
        });
        return std::nullopt;
    };
    auto basla = Saat::now();
    EXPECT_TRUE(sihirbazCalistir("kurulum", ayar));
    EXPECT_GE(Saat::now() - basla, 650ms);
    sayfa.join();
    EXPECT_TRUE(pencere.kapatildi.bekle(2s));
    EXPECT_EQ(pencere.kapatma, 1);
}

TEST_F(SihirbazTest, DevredilenPencereSureDolunca) {
    ayar.enUzunBekleme = 600ms;
    ayar.pencereAc = [&](const PencereAyar&) -> HataVar { return std::nullopt; };
    auto basla = Saat::now();
    EXPECT_FALSE(sihirbazCalistir("kurulum", ayar));
    EXPECT_GE(Saat::now() - basla, 550ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(pencere.kapatma, 0);
}

TEST_F(SihirbazTest, KurulumBitmedenBaslatReddedilir) {
    ASSERT_FALSE(dosyaSil(configDosyasi()));
    ayar.pencereAc = [&](const PencereAyar& a) -> HataVar {
        EXPECT_TRUE(pencere.sayfayiAc(a));
        EXPECT_EQ(pencere.baslat(), "{\"mesaj\":\"Kurulum tamamlanmadı.\",\"ok\":false}\n");
        std::this_thread::sleep_for(500ms);
        return std::nullopt;
    };
    EXPECT_FALSE(sihirbazCalistir("kurulum", ayar));
    EXPECT_EQ(pencere.kapatma, 0);
}

}  // namespace
