// The offline page and its retry, and the reload after a dead page process, driven from memory.
#include "window/kurtarma.hpp"

#include <gtest/gtest.h>

#include "core/urun.hpp"

namespace {

using namespace std::chrono_literals;
using G = GezinmeSonucu;

TEST(Kurtarma, YenidenDenemeAraligi5_10_20SonraHep30) {
    std::vector<int> o;
    for (int i = 0; i < 6; ++i) o.push_back(yenidenDenemeSaniyesi(i));
    EXPECT_EQ(o, (std::vector<int>{5, 10, 20, 30, 30, 30}));
}

// One window's navigations as an engine reports them, and what the shell shows for each.
TEST(Kurtarma, HangiSonuctaSayfaGosterilir) {
    const std::string uygulama = "http://127.0.0.1:8080/";
    SayfaKurtarici k(uygulama);
    struct Adim {
        G sonuc;
        std::string adres;
        int saniye;  // 0: nothing is shown
        bool kendiSayfasinda;
    };
    const std::vector<Adim> adimlar = {
        {G::tamam, uygulama, 0, false},
        {G::iptal, uygulama + "indir", 0, false},  // a download or a replaced navigation
        {G::hata, uygulama + "satis", 5, true},    // the server went away while in use
        {G::hata, uygulama + "satis", 0, true},    // the same failure reported twice
        {G::tamam, "about:blank", 0, true},        // the shell's page has loaded
        {G::iptal, "about:blank", 0, true},
        {G::hata, uygulama + "satis", 10, true},  // the page's retry failed
        {G::tamam, "about:blank", 0, true},
        {G::hata, "about:blank", 20, true},  // an engine that names no address: the last one
        {G::tamam, "about:blank", 0, true},
        {G::hata, uygulama + "satis", 30, true},
        {G::tamam, "about:blank", 0, true},
        {G::hata, uygulama + "satis", 30, true},
        {G::tamam, "about:blank", 0, true},
        {G::tamam, uygulama + "satis", 0, false},  // back at the application
        {G::hata, uygulama, 5, true},              // a new outage starts from 5 s again
    };
    for (size_t i = 0; i < adimlar.size(); ++i) {
        const auto& a = adimlar[i];
        auto g = k.gezinmeBitti(a.sonuc, a.adres);
        EXPECT_EQ(g ? g->saniye : 0, a.saniye) << "adım " << i;
        EXPECT_EQ(k.kendiSayfasinda(), a.kendiSayfasinda) << "adım " << i;
        if (g) {
            EXPECT_EQ(g->adres, i + 1 == adimlar.size() ? uygulama : uygulama + "satis") << "adım " << i;
            EXPECT_NE(g->html.find("var kalan = " + std::to_string(a.saniye) + ";"), std::string::npos);
        }
    }
}

TEST(Kurtarma, SayfaUrununAdiRengiVeAdresiyleKacirilmis) {
    Urun bulut = urunBul("ravik");
    std::string s = cevrimdisiSayfasi(bulut, "http://kasa.example.test:8443/a?x=</script><b>&y=\"", 5);
    for (const char* m : {"Bağlantı kurulamadı", "Yeniden dene", "Wi-Fi", "modeme", "RAVIK Kasa", "--renk: #e21e26;",
                          "<b>kasa.example.test:8443</b> adresine ulaşılamadı."})
        EXPECT_NE(s.find(m), std::string::npos) << m;
    EXPECT_EQ(s.find("{{"), std::string::npos) << "every mark is filled";
    EXPECT_EQ(s.find("</script><b>"), std::string::npos) << "the address cannot end the script";
    EXPECT_NE(s.find(R"("http://kasa.example.test:8443/a?x=\u003c/script>\u003cb>&y=\"")"), std::string::npos);
    EXPECT_EQ(s.find("window.__quorvin"), std::string::npos);

    Urun yerel = urunBul("nakro");
    yerel.Ad = "<i>NAKRO</i>";
    yerel.Renk = "red;}body{";
    std::string y = cevrimdisiSayfasi(yerel, "http://127.0.0.1:8787/", 10);
    EXPECT_NE(y.find("yerel sunucuyu yeniden başlatıyor"), std::string::npos);
    EXPECT_EQ(y.find("Wi-Fi"), std::string::npos) << "a local server is not reached over the network";
    EXPECT_NE(y.find("&lt;i&gt;NAKRO&lt;/i&gt;"), std::string::npos);
    EXPECT_NE(y.find("--renk: #e21e26;"), std::string::npos) << "an odd colour falls back";
}

TEST(Kurtarma, SayfaSureciBirKezYenidenYuklenirAltmisSaniyedeIkincisiBitirir) {
    SayfaKurtarici k("http://127.0.0.1/");
    auto t = SayfaKurtarici::Saat::time_point{} + 1000s;
    EXPECT_TRUE(k.surecKapandi(t));
    EXPECT_FALSE(k.surecKapandi(t + 59s));
    EXPECT_TRUE(k.surecKapandi(t + 59s + 61s)) << "a minute after the last end counts as the first again";
    EXPECT_TRUE(k.surecKapandi(t + 59s + 61s + 60s));
}

}  // namespace
