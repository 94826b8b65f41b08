// The real product executable opens its application window in the embedded window when the
// loader lies in its program folder (here the stand-in loader, which asks to close once the page
// is loaded), and the window markers follow the real run.
#include <gtest/gtest.h>

#include <chrono>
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

    // Runs ravik to its end (killed after 60 s: a guard, not a speed goal); the exit code.
    int calistir() {
        SurecAyar s;
        s.program = urunYolu("ravik");
        auto o = ortamListesi();
        std::erase_if(o, [](const std::string& k) { return basliyor(k, "QUORVIN_") || basliyor(k, "WEBVIEW2_"); });
        o.push_back("QUORVIN_VERI=" + veri.yol());
        o.push_back("QUORVIN_PROGRAM=" + yolBirlestir(testKlasoru(), "webview2_vekil"));
        o.push_back("QUORVIN_BULUT_ADRES=http://127.0.0.1:9/giris");
        o.push_back("QUORVIN_SUNUCU=http://127.0.0.1:9");
        o.push_back("QUORVIN_WV2_VEKIL_KAYIT=" + kayit());
        o.push_back("QUORVIN_WV2_VEKIL_SENARYO=kapat");
        s.ortam = o;
        auto p = surecBaslat(s);
        if (!p) return -100;
        auto son = std::chrono::steady_clock::now() + 60s;
        while ((*p)->calisiyorMu() && std::chrono::steady_clock::now() < son) std::this_thread::sleep_for(20ms);
        if ((*p)->calisiyorMu()) (*p)->oldur();
        (*p)->bekle();
        return (*p)->cikisKodu().value_or(-1);
    }
    std::string gunlukMetni() {
        auto g = desenBul(veri / "gunluk", "*.log");
        return g.empty() ? "" : dosyaOku(g[0]).value_or("");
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

}  // namespace
