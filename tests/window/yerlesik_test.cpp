// The embedded window's portable rules: close rule, tray texts and cuts, page events, the origin
// rule for web messages, the end of a window and the UI queue.
#include "window/yerlesik.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/sayfa.hpp"
#include "core/urun.hpp"
#include "window/pencere.hpp"
#include "window/tepsi.hpp"
#include "window/ui_kuyrugu.hpp"

namespace {

// A record without a real window: its platform operations only count.
struct denemePenceresi : YerlesikTemel {
    using YerlesikTemel::YerlesikTemel;
    int kapatma = 0, oneSayisi = 0, degistir = 0, uyanma = 0, geri = 0;
    std::vector<std::string> balonlar, ipuclari, yurutulen;
    void kapatIste() override {
        cikis = true;
        ++kapatma;
    }
    void one() override { ++oneSayisi; }
    void tamEkranKoy(bool) override { ++degistir; }
    const char* motorAdi() const override { return "deneme"; }
    HataVar olustur(const PencereKurulumu&) override { return std::nullopt; }
    HataVar motoruBaslat(const PencereKurulumu&, const YerlesikAyari&) override { return std::nullopt; }
    void bekle(std::chrono::milliseconds) override {}
    bool acik() const override { return true; }
    void betikEkle(const std::string&) override {}
    void olaylariBagla() override {}
    void goster() override {}
    void git(const std::string&) override {}
    void dongu() override {}
    void kapat() override {}
    void betikYurut(const std::string& b) override {
        yurutulen.push_back(b);
        betikBitti();
    }
    void geriDon() override { ++geri; }
    void kendiSayfasiniGoster(const CevrimdisiGosterim& g) override { sayfalar.push_back(g.adres); }
    void yenidenYukle() override { ++yukleme; }
    void cokmeyleBitir() override { ++cokme; }
    std::vector<std::string> sayfalar;
    int yukleme = 0, cokme = 0;
    void tepsiEkle() override {}
    void balon(const std::string& b, const std::string& m) override { balonlar.push_back(b + "|" + m); }
    void ipucuYaz(const std::string& i) override { ipuclari.push_back(i); }
    void uyandir() override { ++uyanma; }
    void calistir() { kuyruguBosalt(); }
};

class UrunKorumasi {
public:
    explicit UrunKorumasi(const char* kod) : eski(urunKodu) { urunKodu = kod; }
    ~UrunKorumasi() {
        urunKodu = eski;
        sayfaBaglantisiKur({});
    }

private:
    const char* eski;
};

PencereAyar ayar(std::string profil = "uygulama") {
    PencereAyar a;
    a.Adres = "http://127.0.0.1:8123/giris";
    a.Profil = std::move(profil);
    return a;
}

TEST(YerlesikKurallar, KapatmaKurali) {
    struct Durum {
        const char* urun;
        const char* profil;
        bool cikis;
        bool yokEt;
    };
    // Only the application window of a tray product hides, and only until the close is final.
    const Durum durumlar[] = {
        {"lunet", "uygulama", false, false}, {"lunet", "uygulama", true, true},  {"lunet", "sihirbaz", false, true},
        {"nakro", "uygulama", false, true},  {"ravik", "uygulama", false, true},
    };
    for (const auto& d : durumlar) {
        UrunKorumasi u(d.urun);
        denemePenceresi p(ayar(d.profil));
        p.cikis = d.cikis;
        auto k = kapatmaKarari(p);
        EXPECT_EQ(k.yokEt, d.yokEt) << d.urun << " " << d.profil;
        if (d.yokEt) EXPECT_FALSE(k.balon || k.tepsiEkle);
    }
    UrunKorumasi u("lunet");
    denemePenceresi p(ayar());
    auto ilk = kapatmaKarari(p);
    EXPECT_TRUE(ilk.tepsiEkle && ilk.balon);
    p.tepside = true;
    auto ikinci = kapatmaKarari(p);
    EXPECT_FALSE(ikinci.yokEt || ikinci.tepsiEkle || ikinci.balon) << "the balloon comes once per window";
    EXPECT_EQ(ipucuBalonBasligi(), "LUNET çalışmaya devam ediyor");
    denemePenceresi yeni(ayar());
    EXPECT_TRUE(kapatmaKarari(yeni).balon) << "a new window shows it again";

    // Kiosk: the user's close is refused whatever the product; a final close still goes.
    PencereAyar kiosk = ayar();
    kiosk.Kiosk = true;
    denemePenceresi k(kiosk);
    auto r = kapatmaKarari(k);
    EXPECT_TRUE(r.reddet && !r.yokEt && !r.tepsiEkle && !r.balon);
    k.cikis = true;
    EXPECT_TRUE(kapatmaKarari(k).yokEt);
}

// The shell's scripts go only to a document that passes the bridge's rule, and never to a
// later document than the one they were queued for.
TEST(YerlesikKurallar, BetiklerYalnizKendiBelgesine) {
    UrunKorumasi u("nakro");
    int belgeler = 0;
    sayfaBaglantisiKur({.belgeDegisti = [&] { ++belgeler; }});
    auto p = std::make_shared<denemePenceresi>(ayar());
    p->betikSirala("bos");  // the engine's start document
    p->calistir();
    EXPECT_TRUE(p->yurutulen.empty());

    EXPECT_TRUE(p->belgeGeldi("http://127.0.0.1:8123/satis"));
    p->betikSirala("a");
    p->calistir();
    ASSERT_EQ(p->yurutulen.size(), 1u);
    EXPECT_NE(p->yurutulen[0].find("a"), std::string::npos);

    p->betikSirala("eski");  // queued for /satis, not run before the next commit
    EXPECT_FALSE(p->belgeGeldi("https://baska.example/"));
    p->betikSirala("disa");
    p->calistir();
    EXPECT_TRUE(p->belgeGeldi("http://127.0.0.1:8123/giris"));
    p->calistir();
    EXPECT_EQ(p->yurutulen.size(), 1u) << "nothing for the foreign document, nothing of it later";
    EXPECT_EQ(belgeler, 3) << "each commit is told (the ports close)";

    // A refused scheme that committed all the same is left.
    EXPECT_FALSE(p->belgeGeldi("about:blank"));
    EXPECT_EQ(p->geri, 0);
    p->calistir();
    EXPECT_EQ(p->geri, 1);
    EXPECT_FALSE(p->belgeGeldi("http://127.0.0.2:8123/"));
    p->calistir();
    EXPECT_EQ(p->geri, 1) << "another site is a web page: it stays";
}

// Messages of a burst reach the receiver as one array; scripts between them keep their place,
// each in its own try block; a new document gets none of what was queued for the old one.
TEST(YerlesikKurallar, IletilerBirDiziyleSirasiyla) {
    UrunKorumasi u("nakro");
    auto p = std::make_shared<denemePenceresi>(ayar());
    ASSERT_TRUE(p->belgeGeldi("http://127.0.0.1:8123/satis"));
    p->iletiSirala(R"({"n":1})");
    p->iletiSirala(R"({"n":2})");
    p->calistir();
    ASSERT_EQ(p->yurutulen.size(), 1u);
    EXPECT_EQ(p->yurutulen[0], R"(__quorvinAl([{"n":1},{"n":2}]))");

    p->iletiSirala(R"({"n":3})");
    p->betikSirala("b()");
    p->iletiSirala(R"({"n":4})");
    p->calistir();
    ASSERT_EQ(p->yurutulen.size(), 2u);
    EXPECT_EQ(p->yurutulen[1],
              "try{__quorvinAl([{\"n\":3}])\n}catch(e){}\ntry{b()\n}catch(e){}\n"
              "try{__quorvinAl([{\"n\":4}])\n}catch(e){}\n");

    p->iletiSirala(R"({"n":5})");
    ASSERT_TRUE(p->belgeGeldi("http://127.0.0.1:8123/giris"));
    p->calistir();
    EXPECT_EQ(p->yurutulen.size(), 2u) << "queued for the previous document";
}

// Full screen as the window manager and the page change it: followed outside kiosk mode, put
// back in it; the page gives back only what it took.
TEST(YerlesikKurallar, TamEkranDurumuVeSayfaIstegi) {
    UrunKorumasi u("nakro");
    std::vector<nlohmann::json> giden;
    sayfaBaglantisiKur({.gonder = [&](const nlohmann::json& j) { giden.push_back(j); }});
    auto p = std::make_shared<denemePenceresi>(ayar());
    EXPECT_FALSE(p->sayfaTamEkranaGirdi()) << "the page takes a window that is not full screen";
    p->pencereDurumuDegisti(true, false);
    EXPECT_TRUE(p->tamEkran);
    p->tamEkranDegistir();  // F11 leaves it
    EXPECT_FALSE(p->tamEkran);
    EXPECT_TRUE(p->sayfaTamEkrandanCikti()) << "after F11 the page's end leaves the window alone";
    p->tamEkranDegistir();
    EXPECT_TRUE(p->tamEkran) << "the next F11 is seen";
    EXPECT_TRUE(p->sayfaTamEkranaGirdi()) << "the user's full screen stays the user's";
    EXPECT_TRUE(p->sayfaTamEkrandanCikti());
    p->pencereDurumuDegisti(false, false);  // the window manager's menu
    EXPECT_FALSE(p->tamEkran);
    ASSERT_EQ(giden.size(), 4u);
    for (size_t i = 0; i < giden.size(); ++i) EXPECT_EQ(giden[i]["v"], i % 2 == 0) << i;
    EXPECT_EQ(p->oneSayisi, 0);
    EXPECT_FALSE(p->sayfaTamEkranaGirdi());
    EXPECT_FALSE(p->sayfaTamEkrandanCikti()) << "what the page took it gives back";

    PencereAyar a = ayar();
    a.Kiosk = true;
    auto k = std::make_shared<denemePenceresi>(a);
    k->tamEkranUygula(true);
    giden.clear();
    k->pencereDurumuDegisti(false, false);
    k->pencereDurumuDegisti(true, true);
    k->calistir();
    EXPECT_EQ(k->oneSayisi, 2) << "leaving full screen and iconifying are undone";
    EXPECT_TRUE(k->tamEkran);
    EXPECT_TRUE(giden.empty());
    k->sayfaTamEkranaGirdi();
    EXPECT_TRUE(k->sayfaTamEkrandanCikti()) << "the page's end never takes kiosk out of full screen";
}

TEST(YerlesikKurallar, OkunmamisIpucuVeKesme) {
    UrunKorumasi u("ravik");
    EXPECT_EQ(okunmamisIpucu(12), "RAVIK Kasa — 12 okunmamış ileti");
    EXPECT_EQ(okunmamisIpucu(0), "RAVIK Kasa");
    EXPECT_EQ(okunmamisIpucu(-4), "RAVIK Kasa");

    EXPECT_EQ(utf16Kes("abc", 128), u"abc");
    EXPECT_FALSE(utf16Kes(std::string("a\0b", 3), 128).has_value());
    EXPECT_EQ(utf16Kes(std::string(127, 'x'), 128)->size(), 127u);
    EXPECT_EQ(utf16Kes(std::string(300, 'x'), 128)->size(), 127u);
    // A pair that would straddle the last unit is left out whole.
    std::string ciftli = std::string(126, 'x') + "\xF0\x9F\x98\x80";  // U+1F600, two units
    auto k = utf16Kes(ciftli, 128);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->size(), 126u);
    EXPECT_EQ(utf16Kes(std::string(125, 'x') + "\xF0\x9F\x98\x80", 128)->size(), 127u) << "a pair that fits stays";
    // The tip of a long name with a count is cut at 127 units.
    EXPECT_EQ(utf16Kes(okunmamisIpucu(12) + std::string(200, 'y'), 128)->size(), 127u);
}

TEST(YerlesikKurallar, TepsiMenusuVeSecimler) {
    UrunKorumasi u("lunet");
    std::vector<nlohmann::json> giden;
    sayfaBaglantisiKur({.gonder = [&](const nlohmann::json& j) { giden.push_back(j); }});
    auto m = tepsiMenusu();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].kimlik, 1);
    EXPECT_EQ(m[0].metin, "LUNET penceresini aç");
    EXPECT_EQ(m[1].kimlik, 3);
    EXPECT_EQ(m[1].metin, "Uygulama ayarları…");
    EXPECT_EQ(m[2].kimlik, 0);
    EXPECT_EQ(m[3].kimlik, 2);
    EXPECT_EQ(m[3].metin, "Çıkış");

    denemePenceresi p(ayar());
    tepsiSecildi(p, 0);
    EXPECT_EQ(p.oneSayisi + p.kapatma, 0);
    tepsiSecildi(p, tepsiAyarlar);
    EXPECT_EQ(p.oneSayisi, 1);
    ASSERT_EQ(giden.size(), 1u);
    EXPECT_EQ(giden[0], nlohmann::json({{"olay", "ayarlar"}}));
    tepsiSecildi(p, tepsiCikis);
    EXPECT_EQ(p.kapatma, 1);
    EXPECT_TRUE(p.cikis);
}

TEST(YerlesikKurallar, TamEkranOlayiVeDurum) {
    UrunKorumasi u("nakro");
    std::vector<nlohmann::json> giden;
    sayfaBaglantisiKur({.gonder = [&](const nlohmann::json& j) { giden.push_back(j); }});
    tamEkranBildir(true, true);
    EXPECT_TRUE(sayfaKipi().tamEkran);
    EXPECT_TRUE(sayfaKipi().kiosk);
    tamEkranBildir(false, false);
    EXPECT_FALSE(sayfaKipi().tamEkran);
    ASSERT_EQ(giden.size(), 2u);
    EXPECT_EQ(giden[0].dump(), R"({"kiosk":true,"olay":"tamekran","v":true})");
    EXPECT_EQ(giden[1].dump(), R"({"kiosk":false,"olay":"tamekran","v":false})");
}

TEST(YerlesikKurallar, YabanciBelgeninIletisiBirakilir) {
    UrunKorumasi u("nakro");
    std::vector<std::string> gelen;
    std::function<void()> degistir;
    sayfaBaglantisiKur({.ileti = [&](const std::string& i, const std::string& k, const PencereAyar& a,
                                     std::function<void()> t, std::function<void()>) {
        gelen.push_back(i + " " + k + " " + a.Profil);
        degistir = std::move(t);
    }});
    auto p = std::make_shared<denemePenceresi>(ayar());
    const std::pair<const char*, bool> kaynaklar[] = {
        {"http://127.0.0.1:8123/satis", true},
        {"HTTP://127.0.0.1:8123/", true},
        {"http://localhost:8123/", false},
        {"http://127.0.0.1:9999/", false},
        {"https://baska.example/", false},
        {"http://127.0.0.2:8123/", false},
        {"about:blank", false},
        {"", false},
        {"data:text/html,x", false},
        {"blob:http://127.0.0.1:8123/1-2", false},
        {"file:///tmp/a.html", false},
    };
    for (auto [kaynak, gecer] : kaynaklar) {
        gelen.clear();
        webIletisi(p, "{}", kaynak);
        EXPECT_EQ(gelen.size(), gecer ? 1u : 0u) << kaynak;
        if (gecer && !gelen.empty()) EXPECT_EQ(gelen[0], std::string("{} ") + kaynak + " uygulama");
    }
    // The toggle handed to the bridge runs on the UI thread, not on the caller's.
    ASSERT_TRUE(degistir);
    degistir();
    EXPECT_EQ(p->degistir, 0);
    EXPECT_EQ(p->uyanma, 1);
    p->calistir();
    EXPECT_EQ(p->degistir, 1);
    EXPECT_FALSE(yeniPencereIstegi(p->ayar, "http://127.0.0.1:5/acilir")) << "loopback stays in the runtime";
    EXPECT_FALSE(yeniPencereIstegi(p->ayar, "mailto:a@b.example")) << "not a web address";
}

TEST(YerlesikKurallar, BitisteBetikOnceKalkar) {
    UrunKorumasi u("nakro");
    int bitti = 0;
    bool betikVardi = true;
    sayfaBaglantisiKur({.bitti = [&] {
        ++bitti;
        betikVardi = betikCalistirVarsa("1");
    }});
    std::vector<std::string> betikler;
    betikYayinla([&](const std::string& b) { betikler.push_back(b); });
    EXPECT_TRUE(betikCalistirVarsa("x"));
    betikKaldir();
    EXPECT_EQ(bitti, 1);
    EXPECT_FALSE(betikVardi) << "the ports close only after the runner is gone";
    EXPECT_EQ(betikler, std::vector<std::string>{"x"});
}

TEST(YerlesikKurallar, EtkinPencereYokkenHicbirSeyOlmaz) {
    etkinPencereKoy(nullptr);
    // Nothing to reach: these must be harmless from any thread.
    bildirimGoster("a", "b");
    okunmamisGoster(3);
    pencereOne();
    SUCCEED();
}

TEST(YerlesikKurallar, OkunmamisSayiTepsiYokkenDusulur) {
    UrunKorumasi u("ravik");
    auto p = std::make_shared<denemePenceresi>(ayar());
    etkinPencereKoy(p);
    okunmamisGoster(12);
    p->calistir();
    EXPECT_TRUE(p->ipuclari.empty());
    p->tepside = true;
    okunmamisGoster(12);
    bildirimGoster("Başlık", "");
    pencereOne();
    p->calistir();
    etkinPencereKoy(nullptr);
    EXPECT_EQ(p->ipuclari, std::vector<std::string>{"RAVIK Kasa — 12 okunmamış ileti"});
    EXPECT_EQ(p->balonlar, std::vector<std::string>{"Başlık|"});
    EXPECT_EQ(p->oneSayisi, 1);
    EXPECT_EQ(p->uyanma, 4) << "one wake-up per queued action";
}

TEST(UiKuyrugu, IkiIpliktenHerEylemBirKezSirayla) {
    std::atomic<int> uyanma{0};
    UiKuyrugu k([&] { ++uyanma; });
    std::vector<int> calisan;  // only the draining thread writes it
    constexpr int n = 2000;
    auto uret = [&](int taban) {
        for (int i = 0; i < n; ++i) k.ekle([&calisan, v = taban + i] { calisan.push_back(v); });
    };
    std::thread a(uret, 0), b(uret, 100000);
    // Drains run while the producers still append.
    while (calisan.size() < 2 * n) {
        k.bosalt();
    }
    a.join();
    b.join();
    k.bosalt();
    ASSERT_EQ(calisan.size(), 2u * n);
    EXPECT_EQ(uyanma, 2 * n);
    int sonA = -1, sonB = 100000 - 1;
    for (int v : calisan) {
        if (v < 100000) {
            EXPECT_EQ(v, sonA + 1) << "each thread's actions in the order they were queued";
            sonA = v;
        } else {
            EXPECT_EQ(v, sonB + 1);
            sonB = v;
        }
    }
}

TEST(UiKuyrugu, BosaltmaSirasindaEklenenSonrakiUyanmayiBekler) {
    int uyanma = 0;
    UiKuyrugu k([&] { ++uyanma; });
    std::vector<int> calisan;
    k.ekle([&] {
        calisan.push_back(1);
        k.ekle([&] { calisan.push_back(2); });
    });
    k.bosalt();
    EXPECT_EQ(calisan, std::vector<int>{1});
    EXPECT_EQ(uyanma, 2) << "the inner action posted its own wake-up";
    k.bosalt();
    EXPECT_EQ(calisan, (std::vector<int>{1, 2}));
    k.bosalt();
    EXPECT_EQ(calisan.size(), 2u);
}

// The way back: the engine steps run from the UI queue, after the engine's own event has returned.
TEST(YerlesikKurallar, KurtarmaOlaylariMotorAdimlariniKuyruktanCalistirir) {
    PencereAyar a;
    a.Adres = "http://127.0.0.1:8080/";
    a.Profil = "uygulama";
    auto p = std::make_shared<denemePenceresi>(a);
    p->gezinmeBitti(GezinmeSonucu::hata, "http://dis.example.test/");  // another site is not the application
    EXPECT_FALSE(p->kendiSayfasinda());
    p->gezinmeBitti(GezinmeSonucu::hata, "http://127.0.0.1:8080/satis");
    EXPECT_TRUE(p->sayfalar.empty()) << "not inside the engine's event";
    EXPECT_TRUE(p->kendiSayfasinda());
    p->calistir();
    p->gezinmeBitti(GezinmeSonucu::hata, "http://127.0.0.1:8080/satis");  // reported twice
    p->calistir();
    EXPECT_EQ(p->sayfalar, std::vector<std::string>{"http://127.0.0.1:8080/satis"});
    p->gezinmeBitti(GezinmeSonucu::tamam, "about:blank");
    EXPECT_TRUE(p->sayfadaBekliyor());
    // A dead process under the shell's page brings the page back, not the engine's reload of it.
    p->sayfaSureciKapandi();
    p->calistir();
    EXPECT_EQ(p->sayfalar.size(), 2u);
    EXPECT_EQ(p->yukleme, 0);
    p->gezinmeBitti(GezinmeSonucu::tamam, "about:blank");
    p->gezinmeBitti(GezinmeSonucu::tamam, "http://127.0.0.1:8080/satis");  // the retry reached it
    EXPECT_FALSE(p->kendiSayfasinda());
    p->sayfaSureciKapandi();  // the second within the minute: no reload, the window ends
    p->calistir();
    EXPECT_EQ(p->yukleme, 0);
    EXPECT_EQ(p->cokme, 1);
}

}  // namespace
