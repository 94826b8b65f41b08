// The real product executable opens its application window in the embedded window when the
// loader lies in its program folder (here the stand-in loader, which asks to close once the page
// is loaded), and the window markers follow the real run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "ortak/yardimci.hpp"

using namespace std::chrono_literals;

namespace {

class UrunYerlesikTest : public ::testing::Test {
protected:
    GeciciKlasor veri;
    std::string kayit() const { return veri / "vekil.txt"; }

    // Starts ravik with the stand-in loader; `kapat`: the page asks to close once loaded.
    std::unique_ptr<Surec> baslat(std::vector<std::string> argumanlar, bool kapat, const std::string& kayitYolu) {
        SurecAyar s;
        s.program = urunYolu("ravik");
        s.argumanlar = std::move(argumanlar);
        auto o = ortamListesi();
        std::erase_if(o, [](const std::string& k) { return basliyor(k, "QUORVIN_") || basliyor(k, "WEBVIEW2_"); });
        o.push_back("QUORVIN_VERI=" + veri.yol());
        o.push_back("QUORVIN_PROGRAM=" + yolBirlestir(testKlasoru(), "webview2_vekil"));
        o.push_back("QUORVIN_BULUT_ADRES=http://127.0.0.1:9/giris");
        o.push_back("QUORVIN_SUNUCU=http://127.0.0.1:9");
        o.push_back("QUORVIN_WV2_VEKIL_KAYIT=" + kayitYolu);
        if (kapat) o.push_back("QUORVIN_WV2_VEKIL_SENARYO=kapat");
        s.ortam = o;
        auto p = surecBaslat(s);
        return p ? std::move(*p) : nullptr;
    }
    // Runs ravik to its end (killed after 60 s: a guard, not a speed goal); the exit code.
    int calistir() {
        auto p = baslat({}, true, kayit());
        if (!p) return -100;
        if (!surecBekle(*p, 60s)) p->oldur();
        p->bekle();
        return p->cikisKodu().value_or(-1);
    }
    int satirSay(std::string_view parca) {
        int n = 0;
        for (auto& g : desenBul(veri / "gunluk", "*.log"))
            for (auto& s : bol(dosyaOku(g).value_or(""), '\n')) n += s.find(parca) != std::string::npos;
        return n;
    }
    std::string gunlukMetni() {
        std::string m;
        for (auto& g : desenBul(veri / "gunluk", "*.log")) m += dosyaOku(g).value_or("");
        return m;
    }
};

bool icerir(const std::string& s, std::string_view a) { return s.find(a) != std::string::npos; }

TEST_F(UrunYerlesikTest, UygulamaYerlesikPenceredeAcilirVeIsaretlerTemizlenir) {
    // A crash left the running marker behind: this start counts it, then ends in order.
    dosyaYaz(veri / "yerlesik.calisiyor", "2025-03-07T14:05:09+03:00");
    int kod = calistir();
    ASSERT_EQ(kod, 0) << dosyaOku(kayit()).value_or("<no record>") << gunlukMetni();
    auto k = dosyaOku(kayit()).value_or("");
    EXPECT_TRUE(icerir(k, "tarayici.Navigate http://127.0.0.1:9/giris\n")) << k;
    EXPECT_TRUE(icerir(k, " QuorvinMasaustu/2.2.0 (ravik)\n"));
    EXPECT_TRUE(icerir(k, "olay.kapat bitti"));
    EXPECT_TRUE(icerir(k, "kontrolcu.Close"));
    auto g = gunlukMetni();
    EXPECT_TRUE(icerir(g, "yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)")) << g;
    EXPECT_TRUE(icerir(g, "yerleşik pencere açıldı (WebView2)"));
    EXPECT_FALSE(icerir(g, "Edge uygulama kipine"));
    EXPECT_FALSE(varMi(veri / "yerlesik.calisiyor"));
    EXPECT_FALSE(varMi(veri / "yerlesik.cokme")) << "a clean end clears the count";
    EXPECT_FALSE(varMi(veri / "yerlesik.kapali"));
    EXPECT_TRUE(klasorMu(veri / "WebView2-uygulama"));
}

// The service console beside the running application is another process of the product on the
// same data folder: it neither counts the application's running marker as its own crash nor
// removes it, so a later kill of the application counts once.
TEST_F(UrunYerlesikTest, KonsolUygulamaninCokmeIsaretlerineDokunmaz) {
    const std::string acildi = "yerleşik pencere açıldı (WebView2)";
    auto bekle = [](auto kosul) {
        auto son = std::chrono::steady_clock::now() + 60s;
        while (!kosul() && std::chrono::steady_clock::now() < son) std::this_thread::sleep_for(50ms);
        return kosul();
    };
    auto uygulama = baslat({}, false, veri / "vekil-uygulama.txt");
    ASSERT_TRUE(uygulama);
    ASSERT_TRUE(bekle([&] { return satirSay(acildi) == 1; })) << gunlukMetni();
    ASSERT_TRUE(varMi(veri / "yerlesik.calisiyor"));

    auto konsol = baslat({"--servis"}, false, veri / "vekil-konsol.txt");
    ASSERT_TRUE(konsol);
    ASSERT_TRUE(bekle([&] { return satirSay(acildi) == 2 || !konsol->calisiyorMu(); })) << gunlukMetni();
    EXPECT_TRUE(uygulama->calisiyorMu());
    EXPECT_TRUE(konsol->calisiyorMu()) << "the console in its own embedded window, both at once";
    EXPECT_TRUE(varMi(veri / "yerlesik.calisiyor"));
    EXPECT_FALSE(varMi(veri / "yerlesik.cokme"));
    EXPECT_EQ(satirSay("düzgün kapanmadı"), 0);

    // The application is killed while the console stays open, then the console as well.
    for (Surec* p : {uygulama.get(), konsol.get()}) {
        p->oldur();
        p->bekle();
    }
    EXPECT_TRUE(varMi(veri / "yerlesik.calisiyor")) << "the console's end leaves the application's marker";

    ASSERT_EQ(calistir(), 0) << gunlukMetni();
    EXPECT_EQ(satirSay("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)"), 1) << gunlukMetni();
    EXPECT_EQ(satirSay("düzgün kapanmadı"), 1);
    EXPECT_EQ(satirSay(acildi), 3) << "the embedded window again after one crash";
    EXPECT_FALSE(varMi(veri / "yerlesik.kapali"));
}

}  // namespace
