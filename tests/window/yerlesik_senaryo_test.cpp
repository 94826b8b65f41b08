// One list of window scenarios, each run against the engine of the build (WebView2 through the
// stand-in loader under Wine, WebKitGTK under Xvfb) under the same test name
// (YerlesikSenaryo.<name>). The engine-specific acts and readings are the MotorSurucusu of each
// platform's window test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "ortak/ortam_korumasi.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/yardimci.hpp"
#include "window/motor_surucusu.hpp"
#include "window/pencere.hpp"
#include "window/yerlesik.hpp"

using namespace std::chrono_literals;

namespace {

class YerlesikSenaryo : public ::testing::Test {
public:
    using Adimlar = void (*)(YerlesikSenaryo&);
    explicit YerlesikSenaryo(Adimlar a) : adimlar(a) {}

    OrtamKorumasi koruma{"QUORVIN_VERI", "QUORVIN_TARAYICI", "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"};
    GeciciKlasor veri;
    SenaryoKaydi kayit;
    std::unique_ptr<MotorSurucusu> surucu = motorSurucusu(kayit);

    void SetUp() override {
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ortamSil("QUORVIN_TARAYICI");
        ASSERT_FALSE(klasorleriHazirla());
        if (auto neden = surucu->hazirla(); !neden.empty()) GTEST_SKIP() << neden;
        sayfaBaglantisiKur({
            .betik = [b = surucu->betik()] { return b; },
            .ileti =
                [this](const std::string& i, const std::string&, const PencereAyar&, std::function<void()>,
                       std::function<void()>) {
                    std::lock_guard k(kayit.kilit);
                    kayit.iletiler.push_back(i);
                },
            .belgeDegisti =
                [this] {
                    std::lock_guard k(kayit.kilit);
                    ++kayit.belgeler;
                },
            .bitti =
                [this] {
                    std::lock_guard k(kayit.kilit);
                    ++kayit.bitti;
                },
        });
    }
    void TearDown() override { sayfaBaglantisiKur({}); }
    void TestBody() override { adimlar(*this); }

    // Runs the window on this thread (as the program does) and the steps beside it; after them
    // the window is asked to close until it has, so that a failed step cannot leave it running.
    HataVar calistir(const PencereAyar& a, const YerlesikAyari& ic, const std::function<void()>& adim,
                     bool secimle = false) {
        bitti = false;
        std::thread t([&] {
            adim();
            while (!bitti) {
                pencereKapat();
                std::this_thread::sleep_for(50ms);
            }
        });
        HataVar h = secimle ? uygulamaPenceresi(a, ic) : yerlesikCalistir(a, ic);
        bitti = true;
        t.join();
        return h;
    }
    // The window of calistir has ended.
    std::atomic<bool> bitti{false};
    std::string gunlukMetni() {
        auto g = desenBul(veri / "gunluk", "*.log");
        return g.empty() ? "" : dosyaOku(g[0]).value_or("");
    }
    int bittiSayisi() {
        std::lock_guard k(kayit.kilit);
        return kayit.bitti;
    }

private:
    Adimlar adimlar;
};

bool icerir(const std::string& s, std::string_view a) { return s.find(a) != std::string::npos; }

// Up, shown maximised, closed from another thread: a normal end that clears what it published.
void acilisVeKapanis(YerlesikSenaryo& s) {
    bool acildi = false, etkinVardi = false;
    PencereGorunumu g;
    auto h = s.calistir(s.surucu->ayar("Acilis"), yerlesikAyariVarsayilan(), [&] {
        acildi = s.surucu->sayfaAcildi();
        etkinVardi = etkinPencere() != nullptr;
        bekleKadar([&] { return (g = s.surucu->gorunum()).buyuk; }, 5s);
    });
    EXPECT_FALSE(h) << h->metin;
    EXPECT_TRUE(acildi);
    EXPECT_TRUE(etkinVardi);
    EXPECT_TRUE(g.var && g.gorunur && g.buyuk && !g.tamEkran && !g.simge);
    EXPECT_EQ(s.bittiSayisi(), 1);
    EXPECT_EQ(etkinPencere(), nullptr);
    EXPECT_FALSE(betikCalistirVarsa("1")) << "the runner is cleared at the end";
    EXPECT_TRUE(bekleKadar([&] { return !s.surucu->gorunum().var; }, 3s)) << "the window is gone";
    EXPECT_TRUE(icerir(s.gunlukMetni(), "yerleşik pencere açıldı (")) << s.gunlukMetni();
}

// Scripts queued from two threads at once each run once, in the order of their thread.
void betiklerIkiIpliktenSirayla(YerlesikSenaryo& s) {
    constexpr int n = 50;
    std::vector<std::string> l;
    auto h = s.calistir(s.surucu->ayar("Betikler"), yerlesikAyariVarsayilan(), [&] {
        if (!s.surucu->sayfaAcildi()) return;
        auto gonder = [&](char on) {
            for (int i = 0; i < n; ++i) s.surucu->isaretBirak(std::string(1, on) + std::to_string(i));
        };
        std::thread a(gonder, 'a'), b(gonder, 'b');
        a.join();
        b.join();
        bekleKadar([&] { return (l = s.surucu->isaretler()).size() >= 2 * n; }, 10s);
    });
    EXPECT_FALSE(h);
    ASSERT_EQ(l.size(), 2u * n);
    int sonA = -1, sonB = -1;
    for (const auto& i : l) {
        int v = std::stoi(i.substr(1));
        int& son = i[0] == 'a' ? sonA : sonB;
        EXPECT_EQ(v, son + 1) << i;
        son = v;
    }
}

// A close (pencereKapat, which a signal also ends in) while the engine is not ready yet ends the
// window as a normal close: no navigation, no browser instead, no crash marker.
void hazirlikSirasindaKapatma(YerlesikSenaryo& s) {
    TarayiciVekili tarayici;
    tarayici.cikisKodu(0);
    YerlesikAyari ic;
    s.surucu->hazirligiTut(ic);
    std::chrono::steady_clock::time_point kapatma;
    auto h = s.calistir(
        s.surucu->ayar("Hazirlik"), ic,
        [&] {
            std::this_thread::sleep_for(400ms);
            kapatma = std::chrono::steady_clock::now();
            pencereKapat();
        },
        true);
    auto sure = std::chrono::steady_clock::now() - kapatma;
    auto g = s.gunlukMetni();
    EXPECT_FALSE(h) << h->metin;
    EXPECT_LT(sure, 5s) << "the close ends the wait, not the readiness limit";
    EXPECT_FALSE(s.surucu->gezindi());
    EXPECT_TRUE(tarayici.argumanlar().empty()) << "no browser window instead";
    EXPECT_TRUE(icerir(g, "yerleşik pencere açılırken kapatıldı")) << g;
    EXPECT_FALSE(icerir(g, "yerleşik pencere açıldı (")) << g;
    EXPECT_FALSE(icerir(g, "uygulama kipine geçiliyor")) << g;
    EXPECT_EQ(s.bittiSayisi(), 0) << "no runner was published";
    EXPECT_FALSE(varMi(s.veri / "yerlesik.calisiyor")) << "a normal end, not a crash";
    EXPECT_FALSE(s.surucu->gorunum().var);
}

// Readiness that does not come within the limit: the engine counts as missing and the step that
// failed is logged.
void hazirOlmazsaYerlesikYok(YerlesikSenaryo& s) {
    YerlesikAyari ic;
    ic.hazirlikSuresi = 400ms;
    s.surucu->hazirligiTut(ic);
    // Nothing closes it: it ends by itself.
    auto h = s.calistir(s.surucu->ayar("Gecikme"), ic, [&] { bekleKadar([&] { return s.bitti.load(); }, 10s); });
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->ayni(yerlesikYok()));
    EXPECT_FALSE(s.surucu->gezindi());
    EXPECT_FALSE(s.surucu->gorunum().var);
    EXPECT_TRUE(icerir(s.gunlukMetni(), "yerleşik pencere kurulamadı (")) << s.gunlukMetni();
    EXPECT_TRUE(icerir(s.gunlukMetni(), "hazırlık): süre doldu")) << s.gunlukMetni();
}

// A second start brings the window forward without changing its state: a maximised or
// full-screen window stays so, a minimised one comes back.
void ikinciAcilisDurumuKorur(YerlesikSenaryo& s) {
    PencereGorunumu buyukken, simgeden, tamken;
    bool simgeOldu = false, tamOldu = false;
    auto h = s.calistir(s.surucu->ayar("Ikinci"), yerlesikAyariVarsayilan(), [&] {
        if (!s.surucu->sayfaAcildi()) return;
        bekleKadar([&] { return s.surucu->gorunum().buyuk; }, 5s);
        pencereOne();
        std::this_thread::sleep_for(500ms);
        buyukken = s.surucu->gorunum();

        s.surucu->kucult();
        simgeOldu = bekleKadar([&] { return s.surucu->gorunum().simge; }, 5s);
        pencereOne();
        bekleKadar(
            [&] {
                simgeden = s.surucu->gorunum();
                return !simgeden.simge && simgeden.gorunur;
            },
            5s);

        s.surucu->tamEkranTusu();
        tamOldu = bekleKadar([&] { return s.surucu->gorunum().tamEkran; }, 5s);
        pencereOne();
        std::this_thread::sleep_for(500ms);
        tamken = s.surucu->gorunum();
    });
    EXPECT_FALSE(h);
    EXPECT_TRUE(buyukken.buyuk && !buyukken.tamEkran) << "a maximised window stays maximised";
    ASSERT_TRUE(simgeOldu);
    EXPECT_TRUE(simgeden.gorunur && !simgeden.simge) << "a minimised window comes back";
    ASSERT_TRUE(tamOldu);
    EXPECT_TRUE(tamken.tamEkran) << "a full-screen window stays full screen";
}

// Kiosk: the user cannot close the till nor take it out of full screen or down to an icon;
// pencereKapat (the tray's exit, the update's quit) still ends it.
void kioskKullaniciBirakamaz(YerlesikSenaryo& s) {
    PencereAyar a = s.surucu->ayar("Kiosk");
    a.Kiosk = true;
    auto ayakta = [&] {
        auto g = s.surucu->gorunum();
        return g.var && g.gorunur && g.tamEkran && !g.simge;
    };
    bool tamBasladi = false, kapanmadi = false, tamaDondu = false, simgedenDondu = false;
    auto h = s.calistir(a, yerlesikAyariVarsayilan(), [&] {
        if (!s.surucu->sayfaAcildi()) return;
        tamBasladi = bekleKadar(ayakta, 5s);
        s.surucu->kullaniciKapatir();
        std::this_thread::sleep_for(500ms);
        kapanmadi = ayakta();
        s.surucu->tamEkrandanCikar();
        std::this_thread::sleep_for(300ms);
        tamaDondu = bekleKadar(ayakta, 5s);
        s.surucu->kucult();
        std::this_thread::sleep_for(300ms);
        simgedenDondu = bekleKadar(ayakta, 5s);
    });
    EXPECT_FALSE(h) << h->metin;
    EXPECT_TRUE(tamBasladi);
    EXPECT_TRUE(kapanmadi) << "the user's close is refused";
    EXPECT_TRUE(tamaDondu) << "full screen is put back";
    EXPECT_TRUE(simgedenDondu) << "an iconified window comes back";
    EXPECT_TRUE(bekleKadar([&] { return !s.surucu->gorunum().var; }, 3s)) << "pencereKapat still closes";
}

// The till stays on the application: top-level navigations to other schemes are refused, and
// a page of another site loads but neither reaches the bridge nor gets the shell's scripts.
void yabanciBelgeVeSemaReddedilir(YerlesikSenaryo& s) {
    PencereAyar a = s.surucu->ayar("Gezinme");
    auto isaretVar = [&](const std::string& i) {
        auto l = s.surucu->isaretler();
        return std::find(l.begin(), l.end(), i) != l.end();
    };
    // Scripts queued before a document has committed are not for it: ask until one runs.
    auto isaretGelir = [&](const std::string& i) {
        return bekleKadar(
            [&] {
                s.surucu->isaretBirak(i);
                return bekleKadar([&] { return isaretVar(i); }, 300ms);
            },
            10s);
    };
    bool kaldi = false, yuklendi = false, dondu = false;
    int belgeOnce = 0;
    auto h = s.calistir(a, yerlesikAyariVarsayilan(), [&] {
        if (!s.surucu->sayfaAcildi()) return;
        // A dropped file arrives as a navigation to it (Windows), or is loaded (Linux). about:blank,
        // which commits on Linux before it is undone, has its own tests on each engine.
        for (const char* hedef : {"file:///tmp/fis.html", "data:text/html,<p>x</p>"}) s.surucu->gezinmeDene(hedef);
        kaldi = isaretGelir("kaldi");
        {
            std::lock_guard k(s.kayit.kilit);
            belgeOnce = s.kayit.belgeler;
        }
        s.surucu->gezinmeDene(s.surucu->yabanciSayfa());
        yuklendi = s.surucu->yabanciYuklendi();
        s.surucu->isaretBirak("disa");
        s.surucu->gezinmeDene(a.Adres);
        dondu = isaretGelir("geri");
    });
    EXPECT_FALSE(h) << h->metin;
    EXPECT_TRUE(kaldi) << "the application is still there";
    EXPECT_TRUE(yuklendi) << "web pages of other sites load";
    EXPECT_TRUE(dondu);
    EXPECT_FALSE(isaretVar("disa")) << "no script of the shell for another site";
    for (const auto& m : s.kayit.al()) EXPECT_EQ(m.find("yabanci"), std::string::npos) << m;
    std::lock_guard k(s.kayit.kilit);
    EXPECT_GE(s.kayit.belgeler, belgeOnce + 2) << "each committed document is reported (its ports close)";
}

struct Senaryo {
    const char* ad;
    YerlesikSenaryo::Adimlar adimlar;
};
const Senaryo senaryolar[] = {
    {"AcilisVeKapanis", acilisVeKapanis},
    {"BetiklerIkiIpliktenSirayla", betiklerIkiIpliktenSirayla},
    {"HazirlikSirasindaKapatma", hazirlikSirasindaKapatma},
    {"HazirOlmazsaYerlesikYok", hazirOlmazsaYerlesikYok},
    {"IkinciAcilisDurumuKorur", ikinciAcilisDurumuKorur},
    {"KioskKullaniciBirakamaz", kioskKullaniciBirakamaz},
    {"YabanciBelgeVeSemaReddedilir", yabanciBelgeVeSemaReddedilir},
};

[[maybe_unused]] const bool kayitli = [] {
    for (const auto& s : senaryolar)
        ::testing::RegisterTest("YerlesikSenaryo", s.ad, nullptr, nullptr, __FILE__, __LINE__,
                                [a = s.adimlar]() -> ::testing::Test* { return new YerlesikSenaryo(a); });
    return true;
}();

}  // namespace
