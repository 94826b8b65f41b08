// The embedded window in the real engine (WebKitGTK under Xvfb with openbox), on a private
// session bus with a stand-in tray host and notification daemon that record what they got.
// The window runs on the test's main thread as in the program; the steps run on a helper thread
// and act from outside: keys through XTEST, the window manager's state, D-Bus calls.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "core/urun.hpp"
#include "ortak/masaustu_ortami.hpp"
#include "ortak/ortam_korumasi.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"
#include "window/motor_surucusu.hpp"
#include "window/pencere.hpp"
#include "window/tarayici.hpp"
#include "window/yerlesik.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The test's own page script: what the page receives and the keys it sees go back as messages.
constexpr const char* testBetigi = R"js(
window.__quorvinAl = function (m) { window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({al: m})); };
document.addEventListener('keydown', function (e) {
  window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({tus: e.key}));
}, true);
)js";

// One message as the bridge's callback got it: the parsed body and the address handed over with
// it. Text that is not JSON gives a discarded value, for which contains() is false, so the waiting
// and counting predicates that ask with contains() simply pass over it.
struct Ileti {
    json govde;
    std::string kaynak;
};

class YerlesikTest : public ::testing::Test {
protected:
    // These are the variables the fixture and its tests change. DISPLAY is not among them, so the
    // test that blanks it puts it back itself.
    OrtamKorumasi koruma{"QUORVIN_VERI", "PATH", "QUORVIN_TARAYICI"};
    // Read when the fixture is built, before a test body can set urunKodu to another product;
    // TearDown writes it back so that the next test starts with the same product.
    const char* eskiUrun = urunKodu;
    GeciciKlasor veri;
    GeciciKlasor yol;
    TestHttpSunucu sunucu;
    // Guards iletiler, bitti, bittigindeBetikVardi and belgeler while the window runs. It is not
    // recursive: release it before calling anything that may end the window, because the end
    // callback takes it too.
    std::mutex kilit;
    std::condition_variable kosul;
    std::vector<Ileti> iletiler;
    // Set by the end callback, and by calistir once yerlesikCalistir has returned. The helper
    // thread waits for it after the steps; a test that runs the window again by hand has to reset
    // it first.
    bool bitti = false;
    // Whether betikCalistirVarsa still found a runner at the moment the end was reported; the
    // expected answer is false.
    bool bittigindeBetikVardi = false;
    int belgeler = 0;  // top-level documents reported to the bridge

    // A desktop that cannot be set up skips the test instead of failing it. The skip leaves SetUp
    // at once and the test body does not run, but TearDown still does, so it must cope with a
    // fixture that is only partly prepared.
    void SetUp() override {
        std::string neden;
        if (masaustu::hazirla(&neden) != masaustu::Hazirlik::hazir) GTEST_SKIP() << "masaüstü kurulamadı: " << neden;
        // Has to come before klasorleriHazirla, which then prepares its folders under the
        // temporary data folder.
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ASSERT_FALSE(klasorleriHazirla());
        // xdg-open replaced by a recorder, first on PATH.
        std::ofstream(yol / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << (yol / "xdg-open.kayit") << "'\n";
        // Without the execute bit the search along PATH would pass over the recorder. Each call
        // appends its arguments as one line, so tests compare the whole file: one opened link must
        // read as that address and a newline, and a second opening would show as a second line.
        std::filesystem::permissions(yol / "xdg-open", std::filesystem::perms::owner_all);
        // Put in front and not in place of the old value, since the recorder's shell tools and
        // xdotool are still looked up there.
        ortamAyarla("PATH", yol.yol() + ":" + ortamDegeri("PATH"));
        // Takes the place of the real page bridge. The functions given here capture the fixture,
        // so TearDown must take them out again before the fixture is destroyed.
        sayfaBaglantisiKur({
            .betik = [] { return std::string(testBetigi); },
            .ileti =
                [this](const std::string& metin, const std::string& kaynak, const PencereAyar&,
                       std::function<void()> degistir, std::function<void()>) {
                    // With exceptions turned off, bad text gives a discarded value instead of
                    // throwing through the window's callback; the is_object test below then leaves
                    // it alone.
                    auto j = json::parse(metin, nullptr, false);
                    std::lock_guard k(kilit);
                    iletiler.push_back({j, kaynak});
                    // A page asks for the full screen toggle by sending an object with the key
                    // "degistir". The call is made with kilit held, so the toggle must return
                    // without entering a callback that takes kilit.
                    if (j.is_object() && j.contains("degistir")) degistir();
                    kosul.notify_all();
                },
            .belgeDegisti =
                [this] {
                    std::lock_guard k(kilit);
                    ++belgeler;
                },
            .bitti =
                [this] {
                    // Would only queue a no-op script, were the runner still there.
                    bool vardi = betikCalistirVarsa("0");
                    // Taken only after the runner has been asked, so no call into the shell
                    // happens under the lock. The answer and bitti change together: whoever sees
                    // bitti set also sees the matching answer.
                    std::lock_guard k2(kilit);
                    bittigindeBetikVardi = vardi;
                    bitti = true;
                    kosul.notify_all();
                },
            // As the page bridge sends: a call of the page's receiver.
            .gonder =
                [](const json& o) { betikCalistirVarsa("window.__quorvinAl && window.__quorvinAl(" + o.dump() + ")"); },
        });
    }
    void TearDown() override {
        // Empties the bridge while the fixture is still alive, because its functions hold a
        // pointer to this object.
        sayfaBaglantisiKur({});
        urunKodu = eskiUrun;
    }

    // The parameter hides the member of the same name: here yol is a path on the server, not the
    // temporary folder. Baslik stays empty, so the window carries the product's name and the tests
    // look for ^NAKRO$ or ^LUNET$.
    PencereAyar ayar(std::string yol = "/") {
        PencereAyar a;
        a.Adres = sunucu.adres(yol);
        a.Profil = "uygulama";
        return a;
    }

    void sayfa(const std::string& yol, std::string html) {
        // The text is captured by value because the server answers later, when the caller's string
        // is gone. The charset matters for pages with Turkish letters.
        sunucu.rota(yol, [html](const TestIstek&, TestYanit& y) {
            y.gonder(200, html, {{"Content-Type", "text/html; charset=utf-8"}});
        });
    }

    // The first message from the page at `kaynak` (any page when empty) that passes `uyan`.
    std::optional<Ileti> bekle(std::function<bool(const json&)> uyan, std::chrono::milliseconds sure = 10s,
                               const std::string& kaynak = "-") {
        // The mark for any page is "-"; another value must equal the message's address exactly.
        std::unique_lock k(kilit);
        std::optional<Ileti> o;
        // The predicate looks through the whole list from the start, also before the first wait,
        // so a message that came in earlier counts. Nothing is taken out: a second wait for the
        // same thing returns the same first message at once. Where a new one is needed, count with
        // say or erase the old ones first. When the time runs out the result is empty.
        kosul.wait_for(k, sure, [&] {
            for (auto& i : iletiler)
                if ((kaynak == "-" || i.kaynak == kaynak) && uyan(i.govde)) return o = i, true;
            return false;
        });
        return o;
    }
    std::optional<Ileti> alan(const std::string& ad, std::chrono::milliseconds sure = 10s) {
        return bekle([&](const json& j) { return j.contains(ad); }, sure);
    }
    // Proves that the page received an event, not merely that it was sent. The shell calls
    // window.__quorvinAl, the test script posts the object back wrapped as {"al": ...}, and this
    // waits for that echo from the address of the running window. It relies on ayarlar, so it
    // works only once the window's settings have been stored there.
    bool olayGeldi(const std::string& olay, std::function<bool(const json&)> uyan = nullptr,
                   std::chrono::milliseconds sure = 10s) {
        return bekle(
                   [&](const json& j) {
                       return j.contains("al") && j["al"].value("olay", "") == olay && (!uyan || uyan(j["al"]));
                   },
                   sure, ayarlar.Adres)
            .has_value();
    }
    // A count at this instant, without waiting. To wait for a number, put it into kosulBekle; to
    // show that nothing more came, compare it with a count taken before.
    size_t say(std::function<bool(const json&)> uyan) {
        std::lock_guard k(kilit);
        return std::count_if(iletiler.begin(), iletiler.end(), [&](const Ileti& i) { return uyan(i.govde); });
    }

    PencereAyar ayarlar;
    // Runs the window on this thread and the steps beside it. Whatever the steps leave open is
    // closed after them, so a failed step never leaves the test hanging.
    HataVar calistir(PencereAyar a, std::function<void()> adimlar, YerlesikAyari ic = yerlesikAyariVarsayilan()) {
        // Stored before the helper thread starts, since olayGeldi reads the address from it there.
        ayarlar = a;
        // A failed ASSERT in the steps returns from adimlar only, so this thread goes on to the
        // wait below and can still close the window.
        std::thread t([&] {
            adimlar();
            std::unique_lock k(kilit);
            // The steps normally end by closing the window themselves; this gives the end 15
            // seconds to be reported. A window that is still open then counts as a failure and is
            // closed here.
            if (!kosul.wait_for(k, 15s, [&] { return bitti; })) {
                // Released before closing, because the end callback needs the lock.
                k.unlock();
                ADD_FAILURE() << "pencere adımlardan sonra kapanmadı";
                pencereKapat();
            }
        });
        // Blocks this thread with the window's loop until the window ends or fails to open.
        HataVar h = yerlesikCalistir(a, ic);
        {
            std::lock_guard k(kilit);
            // A window that could not open may have reported no end. Without this the helper would
            // sit out its 15 seconds and add a failure, for example in the test with a readiness
            // time of 1 ms.
            bitti = true;  // also when it never came up
            kosul.notify_all();
        }
        // After the join only this thread is left, which is why tests read bittigindeBetikVardi
        // and belgeler afterwards without the lock.
        t.join();
        return h;
    }

    // The application window by its title, once the window manager shows it.
    std::string pencere(const std::string& baslik, std::chrono::milliseconds sure = 10s) {
        // Polls every 50 ms and gives the first match, or an empty string when the time is up.
        // Tests also use it the other way round: with a short time such as 300 ms, an empty result
        // says that no such window showed up.
        for (auto son = std::chrono::steady_clock::now() + sure; std::chrono::steady_clock::now() < son;) {
            auto l = masaustu::pencereler(baslik);
            if (!l.empty()) return l.front();
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }
    static bool kosulBekle(std::function<bool()> f, std::chrono::milliseconds sure = 5s) {
        for (auto son = std::chrono::steady_clock::now() + sure; std::chrono::steady_clock::now() < son;) {
            if (f()) return true;
            std::this_thread::sleep_for(50ms);
        }
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts. The function runs many times and should stand being repeated.
        return f();
    }
    static void tus(const std::string& kimlik, const std::string& t) {
        // XTEST keys go to whatever window has the focus, so the key is sent only after --sync has
        // waited for this one to become active.
        masaustu::komut({"xdotool", "windowactivate", "--sync", kimlik});
        masaustu::komut({"xdotool", "key", t});
    }
};

// Checks who can reach the bridge and in which order its scripts run. The top document reports its
// user agent, the frame of another origin tries to send, two threads queue scripts at once, and a
// last script keeps sending while it makes garbage.
TEST_F(YerlesikTest, IletiYalnizcaUstBelgedenVeBetikSirasiyla) {
    // The frame comes from another origin (localhost against 127.0.0.1) and reaches for a
    // channel of its own and for the top document's.
    sayfa("/",
          "<title>Deneme</title><script>window.webkit.messageHandlers.quorvin.postMessage("
          "JSON.stringify({ua: navigator.userAgent}))</script><iframe src='http://localhost:" +
              std::to_string(sunucu.port()) + "/cerceve'></iframe>");
    // The frame tries its own channel with an object and with ready text, then the top document's,
    // which throws across origins and is caught. Its result goes out by fetch, as h=1 or h=0,
    // because the message channel is the very thing under test.
    sayfa("/cerceve",
          "<script>var h=window.webkit&&window.webkit.messageHandlers.quorvin;"
          "if(h){h.postMessage(JSON.stringify({cerceve:1}));h.postMessage('{\"cerceve\":2}');}"
          "try{top.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({cerceve:3}))}catch(e){}"
          "fetch('/cerceve-calisti?h='+(h?1:0))</script>");
    auto a = ayar();
    auto h = calistir(a, [&] {
        auto ua = alan("ua");
        ASSERT_TRUE(ua);
        EXPECT_EQ(ua->kaynak, a.Adres);
        EXPECT_TRUE(ua->govde["ua"].get<std::string>().ends_with(" QuorvinMasaustu/2.2.0 (nakro)")) << ua->govde;
        EXPECT_FALSE(pencere("^NAKRO$").empty()) << "an empty Baslik gives the product name";

        ASSERT_TRUE(kosulBekle([&] {
            // The first request for this path decides. With h=1 the condition stays false until
            // the time runs out and the test fails there.
            for (auto& i : sunucu.istekler())
                if (i.Yol == "/cerceve-calisti") return i.Sorgu == "h=0";
            return false;
        })) << "the frame ran and had no channel";
        // Scripts from two threads: each arrives once, in the order of its thread, also past
        // scripts that throw (scripts queued together run in one evaluation).
        auto gonder = [](char ad) {
            for (int i = 0; i < 40; ++i) {
                betikCalistirVarsa("throw new Error('deneme')");
                betikCalistirVarsa(std::string("window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify("
                                               "{sira:'") +
                                   ad + "',i:" + std::to_string(i) + "}))");
            }
        };
        // Two threads with 40 numbered messages each make the 80 awaited below. Order is promised
        // within one thread only, so messages of a and b may mix freely.
        std::thread t1(gonder, 'a'), t2(gonder, 'b');
        t1.join(), t2.join();
        ASSERT_TRUE(kosulBekle([&] { return say([](const json& j) { return j.contains("sira"); }) == 80; }));
        {
            std::lock_guard k(kilit);
            // The next number expected from each thread, starting at 0. Message a,0 is compared
            // with 0 and raises it to 1, and so on to 40. If a,5 came twice, the second would be
            // compared with 6 and fail; a lost one would shift every number after it.
            std::map<std::string, int> sonraki;
            for (auto& i : iletiler)
                if (i.govde.contains("sira")) EXPECT_EQ(i.govde["i"], sonraki[i.govde["sira"]]++);
            EXPECT_EQ(sonraki["a"], 40);
            EXPECT_EQ(sonraki["b"], 40);
            // Worth checking only here: the frame has already reported that its script ran, so a
            // message from it would have had time to arrive.
            for (auto& i : iletiler) EXPECT_FALSE(i.govde.contains("cerceve")) << i.govde;
        }
        // The page's own messages go on arriving after its garbage has been collected (the
        // handler's script object is then made anew).
        betikCalistirVarsa(
            "(async function(){for(var i=0;i<300;i++){var c=[];for(var j=0;j<20000;j++)c.push({j:j});"
            "window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({cop:i}));"
            "await new Promise(function(r){setTimeout(r,0)});}})()");
        // 300 rounds of 20000 small objects make six million in all, with a pause after each round
        // that lets the engine work. All 300 messages must arrive, hence the longer limit.
        EXPECT_TRUE(kosulBekle([&] { return say([](const json& j) { return j.contains("cop"); }) == 300; }, 20s))
            << say([](const json& j) { return j.contains("cop"); }) << " of 300";
        pencereKapat();
    });
    EXPECT_FALSE(h) << h->metin;
    // The profile name "uygulama" from ayar() becomes part of a folder inside the private data
    // folder.
    EXPECT_TRUE(varMi(veri / "WebView2-uygulama"));
    EXPECT_FALSE(bittigindeBetikVardi) << "the runner is cleared before the end is reported";
}

TEST_F(YerlesikTest, KapatmaHerIsParcacigindanVeDogruSonuc) {
    sayfa("/",
          "<title>Deneme</title><script>window.webkit.messageHandlers.quorvin.postMessage('{\"yuklendi\":1}')"
          "</script>");
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        // A third thread, neither the window's nor the one running the steps. It is detached
        // because the steps end here; calistir then waits for the window to end.
        std::thread([] { pencereKapat(); }).detach();
    });
    EXPECT_FALSE(h);
    EXPECT_FALSE(betikCalistirVarsa("1")) << "no runner after the window";
    EXPECT_TRUE(pencere("^NAKRO$", 300ms).empty());
}

// Two ways of not coming up: the engine is not ready in time, and there is no display. Both must
// give the same error value, leave no window behind and write their own line to the log.
TEST_F(YerlesikTest, AcilamayincaYerlesikYok) {
    sayfa("/", "<title>Deneme</title>");
    // The engine cannot be ready in a millisecond.
    auto h = calistir(
        ayar(), [] {}, YerlesikAyari{.hazirlikSuresi = 1ms});
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->ayni(yerlesikYok()));
    EXPECT_TRUE(pencere("^NAKRO$", 300ms).empty());
    bildirimGoster("yok", "yok");  // no window: nothing happens
    okunmamisGoster(3);

    auto ekran = ortamDegeri("DISPLAY");
    // An empty DISPLAY leaves the toolkit without a screen to open. The window is run directly,
    // without calistir, as there are no steps to play.
    ortamAyarla("DISPLAY", "");
    h = yerlesikCalistir(ayar());
    // Put back before the assertions, so that a failure there does not leave later tests without a
    // display.
    ortamAyarla("DISPLAY", ekran);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->ayni(yerlesikYok()));
    // Each way out names its step.
    auto g = desenBul(veri / "gunluk", "*.log");
    // With no log file the text is empty and both searches below fail with a readable message,
    // instead of reading past an empty list.
    auto metin = g.empty() ? std::string() : dosyaOku(g[0]).value_or("");
    EXPECT_NE(metin.find("yerleşik pencere kurulamadı (WebKitGTK, hazırlık): süre doldu"), std::string::npos) << metin;
    EXPECT_NE(metin.find("yerleşik pencere kurulamadı (motor): ekran yok"), std::string::npos) << metin;
}

// The window manager's view of a window. The two flags are read independently, so a maximised
// window in full screen may have both set.
struct TamEkranDurumu {
    bool tam = false, buyuk = false;
};

TamEkranDurumu durumOku(const std::string& kimlik) {
    // The state arrives as text and is searched for the names of the window manager hints. A
    // window counts as maximised only when both the vertical and the horizontal hint are there.
    auto d = masaustu::pencereDurumu(kimlik);
    return {d.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos,
            d.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                d.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos};
}

// The shell takes F11 for itself and leaves other keys to the page. The state is checked from
// three sides: the window manager's hints and geometry, the event echoed by the page, and
// sayfaKipi.
TEST_F(YerlesikTest, F11TamEkranArasindaGecerDigerTuslarSayfaya) {
    sayfa("/",
          "<title>Deneme</title><body style='margin:0'><script>window.webkit.messageHandlers.quorvin."
          "postMessage('{\"yuklendi\":1}')</script></body>");
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^NAKRO$");
        ASSERT_FALSE(w.empty());
        ASSERT_TRUE(kosulBekle([&] { return durumOku(w).buyuk; })) << "no stored preference: maximised";
        auto [en, boy] = masaustu::ekranBoyutu();

        tus(w, "F11");
        ASSERT_TRUE(kosulBekle([&] { return durumOku(w).tam; }));
        // The hint can change before the window has its new size, so the size is waited for
        // separately; entries 2 and 3 of the geometry are width and height.
        EXPECT_TRUE(kosulBekle([&] {
            auto g = masaustu::pencereGeometrisi(w);
            return g[2] == en && g[3] == boy;
        })) << "full screen covers the screen";
        EXPECT_TRUE(olayGeldi("tamekran", [](const json& o) { return o["v"] == true && o["kiosk"] == false; }));
        EXPECT_TRUE(sayfaKipi().tamEkran);

        // Shows that keys do reach the page. Without it, the count of zero for F11 below would
        // prove nothing.
        tus(w, "a");
        EXPECT_TRUE(bekle([](const json& j) { return j.value("tus", "") == "a"; }));
        tus(w, "F11");
        // The window started maximised, so leaving full screen must bring that state back and not
        // just drop the hint.
        EXPECT_TRUE(kosulBekle([&] { return !durumOku(w).tam && durumOku(w).buyuk; })) << "leaving gives maximised";
        EXPECT_TRUE(olayGeldi("tamekran", [](const json& o) { return o["v"] == false; }));
        EXPECT_EQ(say([](const json& j) { return j.value("tus", "") == "F11"; }), 0u) << "F11 is the shell's";

        // The page's own toggle goes through the UI queue as well.
        betikCalistirVarsa("window.webkit.messageHandlers.quorvin.postMessage('{\"degistir\":1}')");
        EXPECT_TRUE(kosulBekle([&] { return durumOku(w).tam; }));
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

// In kiosk mode the window starts in full screen and neither the key nor the page's request may
// take it out. The event count must stay the same too, so the page is not told of a change that
// did not happen.
TEST_F(YerlesikTest, KioskTamEkranBaslarVeKalir) {
    sayfa("/",
          "<title>Deneme</title><script>window.webkit.messageHandlers.quorvin.postMessage('{\"yuklendi\":1}')"
          "</script>");
    auto a = ayar();
    a.Kiosk = true;
    auto h = calistir(a, [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^NAKRO$");
        ASSERT_FALSE(w.empty());
        ASSERT_TRUE(kosulBekle([&] { return durumOku(w).tam; }));
        EXPECT_TRUE(sayfaKipi().kiosk);
        auto olaylar = [&] {
            return say([](const json& j) { return j.contains("al") && j["al"].value("olay", "") == "tamekran"; });
        };
        // Taken after the window has reached full screen; an event from the start may already be
        // in it, so the later check compares with this number instead of zero.
        size_t once = olaylar();
        tus(w, "F11");
        betikCalistirVarsa("window.webkit.messageHandlers.quorvin.postMessage('{\"degistir\":1}')");
        // A key after them has reached the page, so both have been handled by now.
        tus(w, "b");
        ASSERT_TRUE(bekle([](const json& j) { return j.value("tus", "") == "b"; }));
        ASSERT_TRUE(alan("degistir"));
        // Leaves time for a late change or event to show before the state is compared.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(durumOku(w).tam);
        EXPECT_EQ(olaylar(), once) << "nothing changed, nothing told";
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

// Reads one property of the tray icon over D-Bus as printed text, such as (<'LUNET'>,) with a
// newline. A failed call gives an empty string, so a search in it fails and a polling caller tries
// again.
std::string sniOzelligi(const std::string& servis, const std::string& ad) {
    return masaustu::dbusCagir(servis, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                               {"org.kde.StatusNotifierItem", ad})
        .value_or("");
}

using masaustu::bildirimler;

// One run through the life of a tray product: the icon is registered, the unread count changes its
// title, the close box hides the window, and the icon, a notification and the settings item each
// bring it back. The exit item ends it at last while it is hidden.
TEST_F(YerlesikTest, TepsiyeKapanirMenuSayacVeBildirim) {
    urunKodu = "lunet";  // a product that lives in the tray
    sayfa("/",
          "<title>Deneme</title><script>window.webkit.messageHandlers.quorvin.postMessage('{\"yuklendi\":1}')"
          "</script>");
    size_t oncekiBildirim = bildirimler().size();
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^LUNET$");
        ASSERT_FALSE(w.empty());
        std::string servis;
        // No break on purpose: the last registration in the record wins, so one made earlier is
        // not taken for this window's icon.
        for (auto& k : masaustu::kayitlar())
            if (k["cagri"] == "RegisterStatusNotifierItem") servis = k["servis"];
        ASSERT_FALSE(servis.empty()) << "the icon was registered with the watcher at start";

        okunmamisGoster(12);
        EXPECT_TRUE(kosulBekle(
            [&] { return sniOzelligi(servis, "Title").find("LUNET — 12 okunmamış ileti") != std::string::npos; }));
        EXPECT_NE(sniOzelligi(servis, "ToolTip").find("LUNET — 12 okunmamış ileti"), std::string::npos);
        // A negative count takes the number away again and leaves the bare product name.
        okunmamisGoster(-1);
        EXPECT_TRUE(kosulBekle([&] { return sniOzelligi(servis, "Title") == "(<'LUNET'>,)\n"; }));

        auto yanit =
            masaustu::dbusCagir(servis, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "int32 -1", "@as []"});
        ASSERT_TRUE(yanit) << yanit.error().metin;
        auto menu = *yanit;
        // The four positions must rise in the order of the menu. A missing text gives npos, the
        // largest value, which already breaks the comparison for the first three; only the last
        // one needs its own check against npos.
        auto ac = menu.find("LUNET penceresini aç"), ayr = menu.find("Uygulama ayarları…"),
             sep = menu.find("separator"), cik = menu.find("Çıkış");
        EXPECT_TRUE(ac < ayr && ayr < sep && sep < cik && cik != std::string::npos) << menu;

        // The close box hides it, with the notice the first time only.
        masaustu::kapatKutusu(w);
        // Hidden means that the window is no longer listed under its title while the program goes
        // on running; the notice is waited for separately.
        ASSERT_TRUE(kosulBekle([&] { return masaustu::pencereler("^LUNET$").empty(); }));
        ASSERT_TRUE(kosulBekle([&] { return bildirimler().size() == oncekiBildirim + 1; }));
        auto b = bildirimler().back();
        EXPECT_EQ(b["baslik"], "LUNET çalışmaya devam ediyor");
        EXPECT_EQ(b["uygulama"], "LUNET");
        // Activating the icon shows the window again, so that it can be hidden a second time, now
        // without a notice.
        masaustu::dbusCagir(servis, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"});
        ASSERT_FALSE(pencere("^LUNET$").empty());
        masaustu::kapatKutusu(w);
        ASSERT_TRUE(kosulBekle([&] { return masaustu::pencereler("^LUNET$").empty(); }));

        // A notification with empty text; a click on it brings the window back.
        bildirimGoster("Yeni ileti", "");
        // Two more than at the start: the notice of the first hide and this notification. The
        // title checked below makes sure that the newest one is not a repeated notice.
        ASSERT_TRUE(kosulBekle([&] { return bildirimler().size() == oncekiBildirim + 2; }))
            << "the second hide showed no notice";
        b = bildirimler().back();
        EXPECT_EQ(b["baslik"], "Yeni ileti");
        // An empty text is sent as a single space.
        EXPECT_EQ(b["govde"], " ");
        EXPECT_EQ(b["eylemler"][0], "default");
        masaustu::dbusCagir("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.quorvin.Vekil.Tikla",
                            {std::to_string(b["kimlik"].get<int>())});
        ASSERT_FALSE(pencere("^LUNET$").empty());

        // The settings item brings the window forward and opens the page's dialog.
        masaustu::dbusCagir(servis, "/MenuBar", "com.canonical.dbusmenu.Event", {"3", "clicked", "<0>", "0"});
        EXPECT_TRUE(olayGeldi("ayarlar"));
        // Exit from the tray while hidden ends the window even for a tray product.
        masaustu::kapatKutusu(w);
        ASSERT_TRUE(kosulBekle([&] { return masaustu::pencereler("^LUNET$").empty(); }));
        masaustu::dbusCagir(servis, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"});
    });
    EXPECT_FALSE(h);
}

// A tray product whose icon has no host must end on the close box, since a hidden window could not
// be reached again. The steps only press the box; calistir sees whether the end follows.
TEST_F(YerlesikTest, TepsiSahibiYoksaKapatmakBitirir) {
    urunKodu = "lunet";
    masaustu::dbusCagir("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.quorvin.Vekil.SahipAyarla",
                        {"false"});
    sayfa("/",
          "<title>Deneme</title><script>window.webkit.messageHandlers.quorvin.postMessage('{\"yuklendi\":1}')"
          "</script>");
    size_t oncekiBildirim = bildirimler().size();
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^LUNET$");
        ASSERT_FALSE(w.empty());
        masaustu::kapatKutusu(w);
    });
    masaustu::dbusCagir("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.quorvin.Vekil.SahipAyarla",
                        {"true"});
    EXPECT_FALSE(h);
    EXPECT_EQ(bildirimler().size(), oncekiBildirim) << "no notice where nobody could bring it back";
}

// Two links each fill half of the page. The upper one leads to another host and must go to the
// system, the lower one to the same server and must open a window of its own. At the end the page
// closes itself and the pop-up has to go with it.
TEST_F(YerlesikTest, AcilirPencerelerVeSayfaninKendiniKapatmasi) {
    urunKodu = "lunet";  // window.close() must end it even for a tray product
    sayfa("/",
          "<title>Deneme</title><body style='margin:0'>"
          "<a id=d target=_blank href='http://dis.example.test:81/yol?x=1' "
          "style='position:fixed;left:0;top:0;width:100%;height:50%;background:#ccc'>dış</a>"
          "<a id=i target=_blank href='/ic' "
          "style='position:fixed;left:0;top:50%;width:100%;height:50%;background:#aaa'>iç</a>"
          "<script>window.webkit.messageHandlers.quorvin.postMessage('{\"yuklendi\":1}')</script></body>");
    sayfa("/ic", "<title>Ic Sayfa</title><p>iç</p>");
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^LUNET$");
        ASSERT_FALSE(w.empty());
        masaustu::komut({"xdotool", "windowactivate", "--sync", w});
        auto g = masaustu::pencereGeometrisi(w);
        // Clicks in the middle of the width at a fraction of the height. In a window 800 high,
        // 0.25 gives y=200 inside the upper link and 0.75 gives y=600 inside the lower one.
        auto tikla = [&](double oran) {
            masaustu::komut({"xdotool", "mousemove", "--window", w, std::to_string(g[2] / 2),
                             std::to_string(static_cast<int>(g[3] * oran))});
            masaustu::komut({"xdotool", "click", "1"});
        };
        tikla(0.25);
        EXPECT_TRUE(kosulBekle([&] {
            return dosyaOku(yol / "xdg-open.kayit").value_or("") == "http://dis.example.test:81/yol?x=1\n";
        })) << "external: the system opens it";
        tikla(0.75);
        EXPECT_FALSE(pencere("^Ic Sayfa$").empty()) << "internal: a window of its own";
        // Still one line: the internal link was not handed to the system as well.
        EXPECT_EQ(dosyaOku(yol / "xdg-open.kayit").value_or(""), "http://dis.example.test:81/yol?x=1\n");
        betikCalistirVarsa("window.close()");
    });
    EXPECT_FALSE(h);
    EXPECT_TRUE(masaustu::pencereler("^Ic Sayfa$", false).empty()) << "pop-ups end with the window";
}

// The engine's page process of this test process.
std::vector<long long> sayfaSurecleri() {
    // Finds the page processes by walking /proc and keeping the direct children of this process
    // that carry the engine's name. The list is empty when /proc cannot be opened.
    std::vector<long long> o;
    std::error_code e;
    std::string ben = std::to_string(surecKimligim());
    for (const auto& g : std::filesystem::directory_iterator("/proc", e)) {
        auto ad = g.path().filename().string();
        // Only directories named by digits stand for processes; the rest of /proc is skipped.
        if (ad.empty() || !std::all_of(ad.begin(), ad.end(), ::isdigit)) continue;
        // Any process of the machine may end meanwhile: its file then reads as empty.
        std::string stat = dosyaOku((g.path() / "stat").string()).value_or("");
        // The name in the stat file stands in parentheses and may itself hold spaces or
        // parentheses, so the fields are counted from the last one.
        auto son = stat.rfind(')');
        // The kernel cuts a process name to 15 characters, which is why the final s of
        // WebKitWebProcess is missing here.
        if (son == std::string::npos || stat.find("(WebKitWebProces") == std::string::npos) continue;
        // Skipping the parenthesis and the space leaves the state first and the parent's id
        // second: "812 (WebKitWebProces) S 700 ..." gives S and 700. State Z is a process that has
        // ended but is not yet reaped; leaving it out keeps a process killed a moment ago from
        // being counted beside its successor.
        auto alanlar = bol(stat.substr(son + 2), ' ');
        if (alanlar.size() > 1 && alanlar[0] != "Z" && alanlar[1] == ben) o.push_back(std::stoll(ad));
    }
    return o;
}

// Kills the page process from outside. The first kill in a run must bring a reload, the second
// must end the window with the crash error. After two such runs a third start must go to the
// browser. The data folder is the same for all three, so what one run leaves in it is seen by the
// next.
TEST_F(YerlesikTest, SayfaSureciBirKezYenidenYuklenirDakikadaIkincisiAnormalSonIkiSondaTarayici) {
    sayfa("/",
          "<title>Deneme</title><script>window.webkit.messageHandlers.quorvin.postMessage("
          "JSON.stringify({yuklendi:performance.timeOrigin}))</script>");
    TarayiciVekili tarayici;
    tarayici.cikisKodu(0);
    ortamSil("QUORVIN_TARAYICI");
    auto sureciOldur = [&] {
        // Exactly one is required, so the kill hits the current page process and not one left over
        // from before the reload.
        auto l = sayfaSurecleri();
        ASSERT_EQ(l.size(), 1u);
        ::kill(static_cast<pid_t>(l[0]), SIGKILL);
    };
    auto oldur = [&] {
        ASSERT_TRUE(alan("yuklendi"));
        sureciOldur();
        // The first end reloads the application in the same window, in a new page process.
        ASSERT_TRUE(kosulBekle([&] { return say([](const json& j) { return j.contains("yuklendi"); }) == 2; }, 10s))
            << "no reload after the page process died";
        std::string gunlukMetni;
        for (const auto& g : desenBul(veri / "gunluk", "*.log")) gunlukMetni += dosyaOku(g).value_or("");
        EXPECT_NE(gunlukMetni.find("sayfa süreci kapandı, yeniden yükleniyor"), std::string::npos);
        // There is no call to close the window: this kill is what makes uygulamaPenceresi return.
        sureciOldur();  // the second within the minute ends the window
    };
    for (int tur = 1; tur <= 2; ++tur) {
        {
            // The second round uses the same fixture. An old "yuklendi" would satisfy the first
            // wait at once, and the count of 2 would be wrong.
            std::lock_guard k(kilit);
            iletiler.clear();
            bitti = false;
        }
        ayarlar = ayar();
        std::thread t(oldur);
        // The outer entry point instead of calistir, because the choice between the embedded
        // window and the browser is what the rounds lead up to.
        HataVar h = uygulamaPenceresi(ayarlar);
        t.join();
        ASSERT_TRUE(h) << "tur " << tur;
        EXPECT_TRUE(h->ayni(yerlesikCokmesi()));
        EXPECT_TRUE(varMi(veri / "yerlesik.calisiyor")) << "counted like a crash at the next start";
        // After a single bad end the browser has not been started.
        EXPECT_TRUE(tarayici.argumanlar().empty());
        EXPECT_TRUE(pencere("^NAKRO$", 200ms).empty());
    }
    EXPECT_FALSE(uygulamaPenceresi(ayar()));
    EXPECT_FALSE(tarayici.argumanlar().empty()) << "two in a row: the browser";
    EXPECT_EQ(dosyaOku(veri / "yerlesik.cokme").value_or(""), "2");
    EXPECT_TRUE(varMi(veri / "yerlesik.kapali"));
}

// ---- the till stays on the application: real documents (YerlesikSenaryo.YabanciBelgeVeSemaReddedilir
// plays the navigations on both engines)

// The page's way to the shell, for the pages of these tests.
constexpr const char* gonderBetigi =
    "<script>function post(o){window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify(o))}</script>";

// Asks whether a server has seen this path. The query is not looked at, and a repeated request
// makes no difference.
bool istendi(const TestHttpSunucu& s, const std::string& yol) {
    for (auto& i : s.istekler())
        if (i.Yol == yol) return true;
    return false;
}

// Leads the top frame from the application to another port, then to another site, to a blob
// document and back. Each foreign page tries to send to the shell, and the shell tries to send to
// each. Since the bridge is under test, the pages report by fetch to their own servers.
TEST_F(YerlesikTest, YabanciBelgelerKopruyuKullanamaz) {
    // Another port of the same loopback host, and another site (127.0.0.2) that makes a blob
    // document in the top frame; each reports to its own server what ran.
    TestHttpSunucu port, dis("127.0.0.2");
    const std::string icerik = "text/html; charset=utf-8";
    auto koy = [&](TestHttpSunucu& s, const std::string& yol, const std::string& html) {
        s.rota(yol, [html, icerik](const TestIstek&, TestYanit& y) {
            y.gonder(200, html, {{"Content-Type", icerik}});
        });
    };
    sayfa("/",
          std::string("<title>Deneme</title>") + gonderBetigi + "<script>post({yuklendi:location.pathname})</script>");
    sayfa("/geri", std::string("<title>Deneme</title>") + gonderBetigi + "<script>post({geri:1})</script>");
    // Sending is wrapped in try because the channel may refuse or be absent. The page moves on
    // 1200 ms after its report has finished, which leaves the steps time to send a script at it.
    koy(port, "/p",
        std::string(gonderBetigi) +
            "<script>var c=fetch('/p-calisti');try{post({yabanci:'port'})}catch(e){}"
            "c.finally(function(){setTimeout(function(){location='" +
            dis.adres("/d") + "'},1200)})</script>");
    // The script tags are cut in two so that the HTML parser does not take the inner closing tag
    // for the end of the surrounding script; joined again, they make the blob's own script.
    std::string blob = "'<scr'+'ipt>fetch(\"" + dis.adres("/blob-calisti") +
                       "\");try{window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({yabanci:\"blob\"}))}"
                       "catch(e){}</scr'+'ipt>'";
    // This page defines a receiver of its own, which would fetch /d-aldi if the shell's message
    // got through. After that it tries to replace itself with the blob, and 1200 ms later it goes
    // back to the application.
    koy(dis, "/d",
        std::string(gonderBetigi) +
            "<script>var c=fetch('/d-calisti');window.__quorvinAl=function(m){fetch('/d-aldi')};"
            "try{post({yabanci:'dis',t:'ayar.oku'})}catch(e){}"
            // A navigation cancels the document's loads still on their way: each report first.
            "setTimeout(function(){c.finally(function(){return fetch('/blob-deneniyor')}).finally(function(){"
            "location=URL.createObjectURL(new Blob([" +
            blob +
            "],{type:'text/html'}));"
            "setTimeout(function(){location='" +
            sunucu.adres("/geri") + "'},1200)})},300)</script>");
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        betikCalistirVarsa("location='" + port.adres("/p") + "'");
        ASSERT_TRUE(kosulBekle([&] { return istendi(port, "/p-calisti"); }));
        // Nothing the shell sends reaches a document that fails the rule.
        betikCalistirVarsa("fetch('/giden')");
        // The script sent before this line uses a relative address, so if it ran in the foreign
        // page the request would land on that page's server; that is where /giden is looked for at
        // the end.
        ASSERT_TRUE(kosulBekle([&] { return istendi(dis, "/d-calisti"); }));
        betikCalistirVarsa("window.__quorvinAl&&window.__quorvinAl({olay:'seri.veri',k:1,b64:'QQ=='})");
        ASSERT_TRUE(kosulBekle([&] { return istendi(dis, "/blob-deneniyor"); }));
        ASSERT_TRUE(alan("geri", 10s)) << "back on the application";
        betikCalistirVarsa("fetch('/ice')");
        // The counterpart: the same kind of script does run once the application is back, so the
        // silence before was not a dead runner.
        EXPECT_TRUE(kosulBekle([&] { return istendi(sunucu, "/ice"); })) << "the application's own document gets it";
        pencereKapat();
    });
    EXPECT_FALSE(h);
    EXPECT_EQ(say([](const json& j) { return j.contains("yabanci"); }), 0u);
    EXPECT_FALSE(istendi(port, "/giden"));
    EXPECT_FALSE(istendi(dis, "/d-aldi"));
    EXPECT_FALSE(istendi(dis, "/blob-calisti")) << "a blob document never replaced the top frame";
    // The four are /, /p, /d and /geri, each a top-level document of its own.
    EXPECT_GE(belgeler, 4) << "each committed document is reported (its ports close)";
}

// A commit that the view reports while a newer navigation is already under way carries that
// navigation's address: the document of another site that did commit must not take the key.
TEST_F(YerlesikTest, SonrakiGezinmeninAdresiBelgeyeGecmez) {
    TestHttpSunucu dis("127.0.0.2");
    // Sends every 50 ms as long as it lives, so even a short moment in which it held the key would
    // leave a message.
    dis.rota("/d", [](const TestIstek&, TestYanit& y) {
        y.gonder(200,
                 std::string(gonderBetigi) +
                     "<script>fetch('/d-calisti');setInterval(function(){try{post({yabanci:1})}catch(e){}},50)"
                     "</script>",
                 {{"Content-Type", "text/html"}});
    });
    sayfa("/", std::string("<title>Deneme</title>") + gonderBetigi + "<script>post({yuklendi:1})</script>");
    // Slow, so that the foreign document stays and runs while this navigation is pending.
    sunucu.rota("/yavas", [](const TestIstek&, TestYanit& y) {
        // The answer comes a second late, and until then the foreign document stays in the view.
        y.bekle(1s);
        y.gonder(200, std::string(gonderBetigi) + "<script>post({yavas:1})</script>", {{"Content-Type", "text/html"}});
    });
    // Once the view has let the foreign response go, the main thread is held while that document
    // commits and runs; the next navigation starts before its commit is seen.
    struct Sonraki {
        std::string dis, yavas;
        std::atomic<bool> yapildi{false};
    } sonraki{dis.adres("/d"), sunucu.adres("/yavas")};
    // GObject creates a class's signals when the class is first set up; without this reference the
    // lookup below could find nothing before the window exists.
    gpointer sinif = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);  // its signals exist from here on
    guint karar = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    gulong kanca = g_signal_add_emission_hook(
        karar, 0,
        [](GSignalInvocationHint*, guint, const GValue* d, gpointer v) -> gboolean {
            // The hook sees this signal from all web views. The values are the signal's arguments
            // with the view itself first, so index 1 is the decision and index 2 its kind.
            auto* s = static_cast<Sonraki*>(v);
            auto tur = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&d[2]));
            // TRUE keeps the hook in place; FALSE would take it out. Only the first response for
            // the foreign page is of interest, so other kinds and later ones pass.
            if (tur != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || s->yapildi) return TRUE;
            auto* r = WEBKIT_RESPONSE_POLICY_DECISION(g_value_get_object(&d[1]));
            const gchar* u = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(r));
            if (!u || s->dis != u) return TRUE;
            s->yapildi = true;
            // An idle function runs after this signal has returned, so the view's own answer to
            // the response is already given. Sleeping right here would hold that answer back as
            // well.
            g_idle_add(
                [](gpointer v) -> gboolean {
                    // Holds the main loop for half a second while the page process commits and
                    // runs the document. The next navigation is then started before the loop can
                    // deliver the news of that commit.
                    std::this_thread::sleep_for(500ms);
                    if (auto p = etkinPencere()) p->git(static_cast<Sonraki*>(v)->yavas);
                    return G_SOURCE_REMOVE;
                },
                v);
            return TRUE;
        },
        &sonraki, nullptr);
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto p = etkinPencere();
        ASSERT_TRUE(p);
        // The steps run on the helper thread, so the navigation is handed to the window's own
        // thread.
        p->uiDa([r = p.get(), d = sonraki.dis] { r->git(d); });
        ASSERT_TRUE(alan("yavas", 10s));
        EXPECT_TRUE(istendi(dis, "/d-calisti")) << "the foreign document did run";
        pencereKapat();
    });
    // The hook carries a pointer to the local sonraki and must be gone before that is destroyed.
    // The class reference is given back after it.
    g_signal_remove_emission_hook(karar, kanca);
    g_type_class_unref(sinif);
    EXPECT_FALSE(h);
    EXPECT_EQ(say([](const json& j) { return j.contains("yabanci"); }), 0u);
}

// A pop-up of the application's own origin and then a foreign page inside that pop-up both try to
// send. Neither message may arrive, and the toggle in the second must not move the main window to
// full screen.
TEST_F(YerlesikTest, AcilirPencereKopruyuKullanamaz) {
    TestHttpSunucu dis("127.0.0.2");
    dis.rota("/d", [](const TestIstek&, TestYanit& y) {
        y.gonder(200,
                 std::string(gonderBetigi) +
                     "<title>Dis Acilir</title><script>fetch('/d-calisti');"
                     "try{post({acilir:'dis'});post({degistir:1})}catch(e){}</script>",
                 {{"Content-Type", "text/html"}});
    });
    sayfa("/", std::string("<title>Deneme</title><body style='margin:0'>") + gonderBetigi +
                   "<a target=_blank href='/acilir' style='position:fixed;left:0;top:0;width:100%;height:100%'>aç</a>"
                   "<script>post({yuklendi:1})</script></body>");
    sayfa("/acilir", std::string("<title>Ic Acilir</title>") + gonderBetigi +
                         "<script>fetch('/acilir-calisti');try{post({acilir:'ic'})}catch(e){}"
                         "setTimeout(function(){location='" +
                         dis.adres("/d") + "'},500)</script>");
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^NAKRO$");
        ASSERT_FALSE(w.empty());
        masaustu::komut({"xdotool", "windowactivate", "--sync", w});
        auto g = masaustu::pencereGeometrisi(w);
        masaustu::komut({"xdotool", "mousemove", "--window", w, std::to_string(g[2] / 2), std::to_string(g[3] / 2)});
        masaustu::komut({"xdotool", "click", "1"});
        ASSERT_TRUE(kosulBekle([&] { return istendi(sunucu, "/acilir-calisti"); }));
        ASSERT_TRUE(kosulBekle([&] { return istendi(dis, "/d-calisti"); }));
        // A message of the application's own page after them: the pop-up's have been handled.
        betikCalistirVarsa("post({son:1})");
        ASSERT_TRUE(alan("son"));
        // The window state is asked besides the messages, because a toggle could take effect
        // without being recorded.
        EXPECT_FALSE(durumOku(w).tam) << "the pop-up's toggle never reached the window";
        pencereKapat();
    });
    EXPECT_FALSE(h);
    EXPECT_EQ(say([](const json& j) { return j.contains("acilir") || j.contains("degistir"); }), 0u);
}

// A window of this process offering a drag as another program would: text on its left half,
// a file's address (text/uri-list) on its right half. Made on the main thread.
GtkWidget* suruklemeKaynagi(const std::string& dosya) {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w), "Surukleme Kaynagi");
    gtk_window_set_default_size(GTK_WINDOW(w), 400, 200);
    gtk_window_move(GTK_WINDOW(w), 20, 20);
    // Keeps the small window above the maximised application window, which would otherwise cover
    // the point where the drag begins.
    gtk_window_set_keep_above(GTK_WINDOW(w), TRUE);
    GtkWidget* kutu = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // Equal halves of the 400 pixels: x below 200 offers the text, x above it the file. The test
    // presses at 100 and at 300.
    gtk_box_set_homogeneous(GTK_BOX(kutu), TRUE);
    gtk_container_add(GTK_CONTAINER(w), kutu);
    static GtkTargetEntry metin[] = {{const_cast<gchar*>("text/plain"), 0, 0}};
    static GtkTargetEntry adres[] = {{const_cast<gchar*>("text/uri-list"), 0, 1}};
    for (int i = 0; i < 2; ++i) {
        GtkWidget* e = gtk_event_box_new();
        gtk_box_pack_start(GTK_BOX(kutu), e, TRUE, TRUE, 0);
        gtk_drag_source_set(e, GDK_BUTTON1_MASK, i == 0 ? metin : adres, 1, GDK_ACTION_COPY);
        // The format text/uri-list ends each line with a carriage return and a line feed. The
        // string lives on the heap because the data is asked for during the drag; the signal
        // connection owns it and deletes it together with the handler.
        auto* veri = new std::string(i == 0 ? "merhaba" : "file://" + dosya + "\r\n");
        g_signal_connect_data(
            e, "drag-data-get",
            G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* s, guint, guint, gpointer v) {
                auto* d = static_cast<std::string*>(v);
                // Hands over plain bytes, 8 bits to a unit, under the type the target asked for.
                gtk_selection_data_set(s, gtk_selection_data_get_target(s), 8,
                                       reinterpret_cast<const guchar*>(d->data()), static_cast<gint>(d->size()));
            }),
            veri, [](gpointer v, GClosure*) { delete static_cast<std::string*>(v); }, GConnectFlags{});
    }
    gtk_widget_show_all(w);
    return w;
}

// A real drag through XTEST from (x, y) of window `kaynak` to the middle of window `hedef`.
void surukle(const std::string& kaynak, int x, int y, const std::string& hedef) {
    // Position in entries 0 and 1, size in 2 and 3, in screen coordinates. The target is asked
    // before the button goes down, so nothing comes between press and movement.
    auto g = masaustu::pencereGeometrisi(hedef);
    masaustu::komut({"xdotool", "mousemove", "--window", kaynak, std::to_string(x), std::to_string(y)});
    masaustu::komut({"xdotool", "mousedown", "1"});
    // A press becomes a drag only after the pointer has moved some way. Eight steps of 4 pixels
    // make 32 in each direction: from (100, 100) to (132, 132), still in the same half of the
    // source.
    for (int i = 0; i < 8; ++i) {
        masaustu::komut({"xdotool", "mousemove_relative", "--", "4", "4"});
        std::this_thread::sleep_for(20ms);
    }
    // Four stops, from the middle of the target to 15 pixels beyond it. Source and target exchange
    // messages while the pointer moves, and the pauses let the target answer before the button is
    // released.
    for (int i = 0; i < 4; ++i) {
        masaustu::komut(
            {"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2 + i * 5), std::to_string(g[1] + g[3] / 2 + i * 5)});
        std::this_thread::sleep_for(100ms);
    }
    masaustu::komut({"xdotool", "mouseup", "1"});
}

// Tries to bring foreign content into the view from outside, by a dropped file, and from inside,
// by the page's own navigations. The text drag goes first to show that drags work in this desktop;
// otherwise a file that never arrived would prove nothing.
TEST_F(YerlesikTest, DisaridanDosyaVeSayfaninGezinmeleriReddedilir) {
    std::string dosya = yol / "fis.html";
    // If the engine opened this file, its script would send "dosya", and the last checks look for
    // that.
    dosyaYaz(dosya, std::string(gonderBetigi) + "<title>Fis</title><script>post({dosya:1})</script>");
    // The page takes text drops and leaves others to the engine, which would open them.
    sayfa("/", std::string("<title>Deneme</title><body style='margin:0;height:100vh'>") + gonderBetigi +
                   "<script>var t=function(e){var l=Array.from(e.dataTransfer.types);"
                   "return l.indexOf('Files')<0&&l.indexOf('text/uri-list')<0};"
                   "document.addEventListener('dragenter',function(e){post({uzerinde:Array.from("
                   "e.dataTransfer.types)})});"
                   "document.addEventListener('dragover',function(e){if(t(e))e.preventDefault()});"
                   "document.addEventListener('drop',function(e){if(t(e)){e.preventDefault();"
                   "post({birakti:e.dataTransfer.getData('text/plain')})}});"
                   "post({yuklendi:1})</script></body>");
    GtkWidget* kaynak = nullptr;
    auto anaThread = [](std::function<void()> f) {
        // GTK is used on the thread that runs the window, so the work is queued as an idle
        // function. The copy on the heap outlives this call and is freed after its single run.
        auto* k = new std::function<void()>(std::move(f));
        g_idle_add(
            [](gpointer v) -> gboolean {
                std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(v));
                (*f)();
                return G_SOURCE_REMOVE;
            },
            k);
    };
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^NAKRO$");
        ASSERT_FALSE(w.empty());
        // Captures by reference, which holds because kaynak and dosya live until calistir has
        // returned. The next line waits for the window to appear, so the work has been done by
        // then.
        anaThread([&] { kaynak = suruklemeKaynagi(dosya); });
        auto k = pencere("^Surukleme Kaynagi$");
        ASSERT_FALSE(k.empty());
        // Text from another program lands in the page: drags reach the view in this desktop.
        surukle(k, 100, 100, w);
        ASSERT_TRUE(bekle([](const json& j) { return j.value("birakti", "") == "merhaba"; }));
        // Counted after the text drag, which has itself caused at least one such message; the file
        // drag must not add to it.
        size_t uzerinde = say([](const json& j) { return j.contains("uzerinde"); });
        // A file from outside is refused before the page or the engine sees it.
        surukle(k, 300, 100, w);
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(say([](const json& j) { return j.contains("uzerinde"); }), uzerinde);

        // The page itself leaving for other schemes: refused, or (about:blank) undone.
        betikCalistirVarsa(
            "location=URL.createObjectURL(new Blob([\"<script>fetch('/blob-calisti')<\\/script>\"],"
            "{type:'text/html'}))");
        betikCalistirVarsa("location='data:text/html,<script>fetch(\"" + sunucu.adres("/data-calisti") +
                           "\")</script>'");
        std::this_thread::sleep_for(500ms);
        // Where the view is: our script runs only in the application's own document.
        auto nerede = [&] {
            std::string o;
            kosulBekle([&] {
                {
                    std::lock_guard l(kilit);
                    // Older answers are dropped first, as bekle would otherwise return the first
                    // one from an earlier question.
                    std::erase_if(iletiler, [](const Ileti& i) { return i.govde.contains("hala"); });
                }
                betikCalistirVarsa("post({hala:location.href})");
                // Each try waits 300 ms and the question is put again, for up to about 5 seconds,
                // since a script sent while the view is elsewhere gets no answer. If none comes,
                // the result is empty and the comparison with the address fails.
                if (auto h = bekle([](const json& j) { return j.contains("hala"); }, 300ms)) o = h->govde["hala"];
                return !o.empty();
            });
            return o;
        };
        EXPECT_EQ(nerede(), ayar().Adres);
        betikCalistirVarsa("location='about:blank'");
        // Gives the view time to go to about:blank, so that the answer does not come from the
        // document about to be left.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(nerede(), ayar().Adres) << "back on the application after about:blank";
        betikCalistirVarsa("location='mailto:kasa@ornek.test'");
        EXPECT_TRUE(kosulBekle([&] {
            return dosyaOku(yol / "xdg-open.kayit").value_or("") == "mailto:kasa@ornek.test\n";
        })) << "mail links go to the system";
        EXPECT_EQ(nerede(), ayar().Adres);
        // Destroyed on the main thread like it was made, and queued before the window is told to
        // close.
        anaThread([&] { gtk_widget_destroy(kaynak); });
        pencereKapat();
    });
    EXPECT_FALSE(h);
    EXPECT_EQ(say([](const json& j) { return j.contains("dosya"); }), 0u);
    EXPECT_FALSE(istendi(sunucu, "/blob-calisti"));
    EXPECT_FALSE(istendi(sunucu, "/data-calisti"));
}

// The page's own request for full screen and the F11 key have to work on one shared state. A click
// lets the page take the screen, F11 leaves it, Escape then changes nothing, and the next F11 must
// enter again instead of being lost.
TEST_F(YerlesikTest, TamEkranSayfaIstegiyleUyumlu) {
    sayfa("/", std::string("<title>Deneme</title><body style='margin:0'>") +
                   "<button style='position:fixed;left:0;top:0;width:100%;height:100%' "
                   "onclick='document.documentElement.requestFullscreen()'>tam</button>" +
                   gonderBetigi + "<script>post({yuklendi:1})</script></body>");
    auto h = calistir(ayar(), [&] {
        ASSERT_TRUE(alan("yuklendi"));
        auto w = pencere("^NAKRO$");
        ASSERT_FALSE(w.empty());
        ASSERT_TRUE(kosulBekle([&] { return durumOku(w).buyuk; }));
        auto olaylar = [&](bool v) {
            return say([&](const json& j) {
                // The fallback for a missing "v" is the opposite of the value sought, so an event
                // without it is counted for neither.
                return j.contains("al") && j["al"].value("olay", "") == "tamekran" && j["al"].value("v", !v) == v;
            });
        };
        masaustu::komut({"xdotool", "windowactivate", "--sync", w});
        auto g = masaustu::pencereGeometrisi(w);
        masaustu::komut({"xdotool", "mousemove", "--window", w, std::to_string(g[2] / 2), std::to_string(g[3] / 2)});
        masaustu::komut({"xdotool", "click", "1"});
        ASSERT_TRUE(kosulBekle([&] { return durumOku(w).tam; })) << "the page's request takes the window";
        // Exactly one event: the page's request must not be reported twice, once by the engine and
        // once by the window.
        EXPECT_TRUE(kosulBekle([&] { return olaylar(true) == 1; }));
        tus(w, "F11");
        EXPECT_TRUE(kosulBekle([&] { return !durumOku(w).tam; })) << "F11 leaves it";
        EXPECT_TRUE(kosulBekle([&] { return olaylar(false) == 1; }));
        tus(w, "Escape");
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(durumOku(w).tam);
        tus(w, "F11");
        EXPECT_TRUE(kosulBekle([&] { return durumOku(w).tam; })) << "the next F11 is seen";
        EXPECT_TRUE(kosulBekle([&] { return olaylar(true) == 2; }));
        EXPECT_TRUE(sayfaKipi().tamEkran);
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

// ---- the scenarios' engine: WebKitGTK on the test's own desktop, pages from a loopback server
class WebKitSurucusu final : public MotorSurucusu {
public:
    // Keeps a reference to the record, so the scenario must keep the record alive as long as the
    // driver.
    explicit WebKitSurucusu(SenaryoKaydi& k) : kayit(k) {}

    std::string hazirla() override {
        std::string neden;
        if (masaustu::hazirla(&neden) != masaustu::Hazirlik::hazir) return "masaüstü kurulamadı: " + neden;
        // A first document that is slow to come holds readiness back (the wait ends with the server).
        sunucu.rota("/yavas", [](const TestIstek&, TestYanit& y) {
            y.bekle(20s);
            y.gonder(200, "<title>yavas</title>", {{"Content-Type", "text/html"}});
        });
        return {};
    }
    std::string betik() override { return ""; }
    PencereAyar ayar(const std::string& b) override {
        // Remembered for the methods below, which find the window by this title. It goes into a
        // search pattern between ^ and $, so it should hold no characters with a meaning there.
        baslik = b;
        // sayfaAcildi compares the recorded text as a whole, so this message must stay identical
        // to the one there, down to the spaces.
        std::string html = "<title>" + b + "</title><script>window.webkit.messageHandlers.quorvin.postMessage('" +
                           R"({"yuklendi":1})" + "')</script>";
        sunucu.rota("/", [html](const TestIstek&, TestYanit& y) {
            y.gonder(200, html, {{"Content-Type", "text/html; charset=utf-8"}});
        });
        PencereAyar a;
        a.Adres = sunucu.adres("/");
        a.Profil = "uygulama";
        a.Baslik = b;
        return a;
    }
    // Points the readiness document at the slow route from hazirla, which takes up to 20 seconds
    // to answer, so a scenario can act while the window is still getting ready.
    void hazirligiTut(YerlesikAyari& ic) override { ic.hazirlikBelgesi = sunucu.adres("/yavas"); }
    bool sayfaAcildi() override {
        return bekleKadar([&] { return iletiVar(R"({"yuklendi":1})"); }, 10s);
    }
    bool gezindi() override {
        // Tells by the server's record whether the application page was ever asked for, even if it
        // was not shown.
        for (auto& i : sunucu.istekler())
            if (i.Yol == "/") return true;
        return false;
    }
    // Puts the state together from the window list and the window manager's hints. A window
    // missing from the wider list gives the default values.
    PencereGorunumu gorunum() override {
        PencereGorunumu g;
        auto l = masaustu::pencereler("^" + baslik + "$", false);
        if (l.empty()) return g;
        g.var = true;
        auto d = masaustu::pencereDurumu(l.front());
        g.simge = d.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
        // Listed in the default search and not minimised; a window hidden in the tray can thus
        // exist without being visible.
        g.gorunur = !masaustu::pencereler("^" + baslik + "$").empty() && !g.simge;
        g.tamEkran = d.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
        // Full screen goes first: a maximised window in full screen counts as full screen only,
        // unlike in durumOku, which reports both.
        g.buyuk = !g.tamEkran && d.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                  d.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
        return g;
    }
    void kucult() override {
        auto l = masaustu::pencereler("^" + baslik + "$");
        if (!l.empty()) masaustu::komut({"xdotool", "windowminimize", l.front()});
    }
    void tamEkranTusu() override {
        auto l = masaustu::pencereler("^" + baslik + "$");
        if (l.empty()) return;
        masaustu::komut({"xdotool", "windowactivate", "--sync", l.front()});
        masaustu::komut({"xdotool", "key", "F11"});
    }
    void kullaniciKapatir() override {
        auto l = masaustu::pencereler("^" + baslik + "$");
        if (l.empty()) return;
        masaustu::komut({"xdotool", "windowactivate", "--sync", l.front()});
        // The user's two ways of closing one after the other, the key and then the close box, both
        // on the window found at the start.
        masaustu::komut({"xdotool", "key", "alt+F4"});
        masaustu::kapatKutusu(l.front());
    }
    void tamEkrandanCikar() override {
        auto l = masaustu::pencereler("^" + baslik + "$");
        // Takes the state away through the window manager, past the shell's own key, so the shell
        // has to notice a change that it did not ask for.
        if (!l.empty()) masaustu::komut({"wmctrl", "-i", "-r", l.front(), "-b", "remove,fullscreen"});
    }
    void gezinmeDene(const std::string& hedef) override {
        // Queued for the window's own thread; with no active window nothing happens.
        if (auto p = etkinPencere()) p->uiDa([r = p.get(), hedef] { r->git(hedef); });
    }
    std::string yabanciSayfa() override {
        // The page first reports by fetch that it ran and then tries the bridge, so
        // yabanciYuklendi can tell that it loaded even when the message is refused.
        dis.rota("/d", [](const TestIstek&, TestYanit& y) {
            y.gonder(200,
                     "<title>dis</title><script>fetch('/d-calisti');"
                     "window.webkit.messageHandlers.quorvin.postMessage('{\"yabanci\":1}')</script>",
                     {{"Content-Type", "text/html"}});
        });
        return dis.adres("/d");
    }
    bool yabanciYuklendi() override {
        return bekleKadar(
            [&] {
                for (auto& i : dis.istekler())
                    if (i.Yol == "/d-calisti") return true;
                return false;
            },
            10s);
    }
    void isaretBirak(const std::string& i) override {
        // The mark is put between single quotes in the script as it stands, so it must hold
        // neither a quote nor a backslash.
        betikCalistirVarsa("window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({isaret:'" + i + "'}))");
    }
    std::vector<std::string> isaretler() override {
        std::vector<std::string> o;
        // Goes through the record in its order, so the marks come back as they arrived; texts that
        // are not JSON objects are passed over.
        for (auto& m : kayit.al()) {
            auto j = json::parse(m, nullptr, false);
            if (j.is_object() && j.contains("isaret")) o.push_back(j["isaret"]);
        }
        return o;
    }

private:
    bool iletiVar(const std::string& m) {
        auto l = kayit.al();
        return std::find(l.begin(), l.end(), m) != l.end();
    }
    SenaryoKaydi& kayit;
    TestHttpSunucu sunucu;
    // Another loopback address makes another host for the engine, with no need for name lookup.
    TestHttpSunucu dis{"127.0.0.2"};  // another site
    std::string baslik;
};

}  // namespace

// Supplies the driver for the shared scenarios, which know it only as a MotorSurucusu; this is the
// place that ties them to WebKitGTK.
std::unique_ptr<MotorSurucusu> motorSurucusu(SenaryoKaydi& k) { return std::make_unique<WebKitSurucusu>(k); }
