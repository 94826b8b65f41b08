// The Linux window when the application's server is away, in the real engine (WebKitGTK under
// Xvfb): the shell's offline page and its return, a cancelled navigation, the page's dialogs,
// and printing through a real CUPS server of the test's own.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "core/surec.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "ortak/masaustu_ortami.hpp"
#include "ortak/ortam_korumasi.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"
#include "window/pencere.hpp"
#include "window/yerlesik.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr const char* uygulamaSayfasi =
    "<!doctype html><title>Uygulama</title><p>Satış ekranı</p>"
    "<button onclick=\"window.print()\">Fiş</button>";

class KurtarmaTest : public ::testing::Test {
protected:
    OrtamKorumasi koruma{"QUORVIN_VERI", "QUORVIN_TARAYICI", "CUPS_SERVER", "GTK_PRINT_BACKENDS"};
    GeciciKlasor veri;
    // Told by the stand-in bridge of every document it runs in: the shell's page must tell nothing.
    TestHttpSunucu tanik;
    std::mutex kilit;
    std::condition_variable kosul;
    std::vector<json> iletiler;
    std::vector<std::string> tanikBasliklari;
    bool bitti = false;

    void SetUp() override {
        std::string neden;
        if (masaustu::hazirla(&neden) != masaustu::Hazirlik::hazir) GTEST_SKIP() << "masaüstü kurulamadı: " << neden;
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ASSERT_FALSE(klasorleriHazirla());
        tanik.varsayilan([this](const TestIstek& i, TestYanit& y) {
            {
                std::lock_guard k(kilit);
                tanikBasliklari.push_back(sorguCoz(i.Sorgu));
            }
            y.gonder(204, "", {{"Access-Control-Allow-Origin", "*"}});
        });
        std::string betik =
            "document.addEventListener('DOMContentLoaded',function(){"
            "fetch('" +
            tanik.adres("/iz") +
            "?'+encodeURIComponent(document.title),{mode:'no-cors'}).catch(function(){});"
            "window.webkit.messageHandlers.quorvin.postMessage(JSON.stringify({yuklendi:location.href,"
            "an:performance.timeOrigin+performance.now()}));});\n";
        sayfaBaglantisiKur({
            .betik = [betik] { return betik; },
            .ileti =
                [this](const std::string& metin, const std::string&, const PencereAyar&, std::function<void()>,
                       std::function<void()>) {
                    std::lock_guard k(kilit);
                    iletiler.push_back(json::parse(metin, nullptr, false));
                    kosul.notify_all();
                },
            .bitti =
                [this] {
                    std::lock_guard k(kilit);
                    bitti = true;
                    kosul.notify_all();
                },
        });
    }
    void TearDown() override { sayfaBaglantisiKur({}); }

    // The first page of the application that loaded at `adres`.
    bool yuklendi(const std::string& adres, std::chrono::milliseconds sure = 15s) {
        std::unique_lock k(kilit);
        return kosul.wait_for(k, sure, [&] {
            return std::any_of(iletiler.begin(), iletiler.end(),
                               [&](const json& j) { return j.value("yuklendi", "") == adres; });
        });
    }
    std::string gunlukMetni() {
        std::string m;
        for (const auto& g : desenBul(veri / "gunluk", "*.log")) m += dosyaOku(g).value_or("");
        return m;
    }
    bool gunlukte(const std::string& satir, std::chrono::milliseconds sure = 10s) {
        return bekleKadar([&] { return gunlukMetni().find(satir) != std::string::npos; }, sure);
    }

    // Runs the window on this thread and the steps beside it; closes what the steps leave open.
    HataVar calistir(const std::string& adres, std::function<void()> adimlar) {
        PencereAyar a;
        a.Adres = adres;
        a.Profil = "uygulama";
        std::thread t([&] {
            adimlar();
            std::unique_lock k(kilit);
            if (!kosul.wait_for(k, 15s, [&] { return bitti; })) {
                k.unlock();
                ADD_FAILURE() << "pencere adımlardan sonra kapanmadı";
                pencereKapat();
            }
        });
        HataVar h = yerlesikCalistir(a, yerlesikAyariVarsayilan());
        {
            std::lock_guard k(kilit);
            bitti = true;
            kosul.notify_all();
        }
        t.join();
        return h;
    }

    static void uygulamaRotasi(TestHttpSunucu& s, const std::string& yol) {
        s.rota(yol, [](const TestIstek&, TestYanit& y) {
            y.gonder(200, uygulamaSayfasi, {{"Content-Type", "text/html; charset=utf-8"}});
        });
    }
};

// A port that nothing listens on now.
int bosPort() {
    TestHttpSunucu s;
    return s.port();
}

TEST_F(KurtarmaTest, KapaliSunucuAcilincaPencereUygulamayaKendiDonerSayfadaKopruYok) {
    int port = bosPort();
    std::string adres = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::unique_ptr<TestHttpSunucu> sunucu;
    auto h = calistir(adres, [&] {
        ASSERT_TRUE(gunlukte("bağlantı sayfası gösteriliyor (5 sn)")) << gunlukMetni();
        std::this_thread::sleep_for(1s);
        sunucu = std::make_unique<TestHttpSunucu>(port);
        uygulamaRotasi(*sunucu, "/");
        // Back by the page's own countdown, with no key or click.
        EXPECT_TRUE(yuklendi(adres, 12s));
        pencereKapat();
    });
    EXPECT_FALSE(h);
    std::lock_guard k(kilit);
    // The bring-up's blank document has no title; the shell's page would tell its own.
    std::erase(tanikBasliklari, "");
    EXPECT_EQ(tanikBasliklari, std::vector<std::string>{"Uygulama"}) << "the shell's page ran no bridge";
}

TEST_F(KurtarmaTest, KullanimdaDusenSunucuDonunceBasarisizAdreseDoner) {
    auto sunucu = std::make_unique<TestHttpSunucu>();
    int port = sunucu->port();
    uygulamaRotasi(*sunucu, "/");
    std::string satis = sunucu->adres("/satis");
    auto h = calistir(sunucu->adres("/"), [&] {
        ASSERT_TRUE(yuklendi(sunucu->adres("/")));
        sunucu->durdur();
        betikCalistirVarsa("location.href='/satis'");
        ASSERT_TRUE(gunlukte("bağlantı sayfası gösteriliyor (5 sn)"));
        sunucu = std::make_unique<TestHttpSunucu>(port);
        uygulamaRotasi(*sunucu, "/satis");
        EXPECT_TRUE(yuklendi(satis, 12s)) << "the retry goes to the address that failed";
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

TEST_F(KurtarmaTest, IptalEdilenGezinmeSayfayiGostermez) {
    TestHttpSunucu sunucu;
    uygulamaRotasi(sunucu, "/");
    uygulamaRotasi(sunucu, "/son");
    sunucu.rota("/yavas", [](const TestIstek&, TestYanit& y) { y.bekle(5s); });
    auto h = calistir(sunucu.adres("/"), [&] {
        ASSERT_TRUE(yuklendi(sunucu.adres("/")));
        // The old document lives on until the next one commits: it replaces the slow navigation.
        betikCalistirVarsa("location.href='/yavas';setTimeout(function(){location.href='/son'},300)");
        EXPECT_TRUE(yuklendi(sunucu.adres("/son")));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(gunlukMetni().find("bağlantı sayfası"), std::string::npos);
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

struct Diyalog {
    std::string baslik, metin;
    std::vector<std::string> dugmeler;
};

// The page's dialog open now, read and answered on the UI thread (where its loop runs).
std::optional<Diyalog> diyalogYanitla(int yanit, const char* girdi = nullptr) {
    struct Is {
        int yanit;
        const char* girdi;
        std::promise<std::optional<Diyalog>> sonuc;
    };
    for (auto son = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < son;) {
        Is is{yanit, girdi, {}};
        auto f = is.sonuc.get_future();
        g_main_context_invoke(
            nullptr,
            [](gpointer v) -> gboolean {
                auto* is = static_cast<Is*>(v);
                std::optional<Diyalog> o;
                GList* l = gtk_window_list_toplevels();
                for (GList* i = l; i && !o; i = i->next) {
                    auto* w = GTK_WIDGET(i->data);
                    if (!GTK_IS_MESSAGE_DIALOG(w) || !gtk_widget_get_visible(w)) continue;
                    Diyalog d;
                    d.baslik = gtk_window_get_title(GTK_WINDOW(w)) ?: "";
                    gchar* t = nullptr;
                    g_object_get(w, "text", &t, nullptr);
                    d.metin = t ? t : "";
                    g_free(t);
                    for (int r : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK})
                        if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), r))
                            d.dugmeler.push_back(gtk_button_get_label(GTK_BUTTON(b)));
                    if (is->girdi) {
                        GtkWidget* alan = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(w));
                        GList* c = gtk_container_get_children(GTK_CONTAINER(alan));
                        for (GList* j = c; j; j = j->next)
                            if (GTK_IS_ENTRY(j->data)) gtk_entry_set_text(GTK_ENTRY(j->data), is->girdi);
                        g_list_free(c);
                    }
                    gtk_dialog_response(GTK_DIALOG(w), is->yanit);
                    o = d;
                }
                g_list_free(l);
                is->sonuc.set_value(o);
                return G_SOURCE_REMOVE;
            },
            &is);
        if (auto d = f.get()) return d;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

TEST_F(KurtarmaTest, SayfaninDiyaloglariUrunAdiylaVeTurkceDugmelerle) {
    TestHttpSunucu sunucu;
    uygulamaRotasi(sunucu, "/");
    auto h = calistir(sunucu.adres("/"), [&] {
        ASSERT_TRUE(yuklendi(sunucu.adres("/")));
        betikCalistirVarsa(
            "setTimeout(function(){var h=window.webkit.messageHandlers.quorvin;"
            "h.postMessage(JSON.stringify({onay:confirm('Fiş silinsin mi?')}));"
            "h.postMessage(JSON.stringify({istem:prompt('Masa adı?','Bahçe 1')}));"
            "h.postMessage(JSON.stringify({istem2:prompt('Not?','x')}));"
            "alert('Kaydedildi');h.postMessage(JSON.stringify({uyari:1}));},0)");
        auto onay = diyalogYanitla(GTK_RESPONSE_OK);
        ASSERT_TRUE(onay);
        EXPECT_EQ(onay->baslik, "NAKRO") << "the product's name, not the page's address";
        EXPECT_EQ(onay->metin, "Fiş silinsin mi?");
        EXPECT_EQ(onay->dugmeler, (std::vector<std::string>{"İptal", "Tamam"}));
        auto istem = diyalogYanitla(GTK_RESPONSE_OK, "Teras 2");
        ASSERT_TRUE(istem);
        EXPECT_EQ(istem->dugmeler, (std::vector<std::string>{"İptal", "Tamam"}));
        ASSERT_TRUE(diyalogYanitla(GTK_RESPONSE_CANCEL, "yok sayılır"));
        auto uyari = diyalogYanitla(GTK_RESPONSE_OK);
        ASSERT_TRUE(uyari);
        EXPECT_EQ(uyari->dugmeler, (std::vector<std::string>{"Tamam"}));
        std::unique_lock k(kilit);
        EXPECT_TRUE(kosul.wait_for(k, 5s, [&] {
            return std::any_of(iletiler.begin(), iletiler.end(), [](const json& j) { return j.contains("uyari"); });
        }));
        std::vector<json> yanitlar;
        for (auto& j : iletiler)
            if (!j.contains("yuklendi")) yanitlar.push_back(j);
        k.unlock();
        EXPECT_EQ(json(yanitlar), json::parse(R"([{"onay":true},{"istem":"Teras 2"},{"istem2":null},{"uyari":1}])"));
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

// A CUPS server of the test's own on a private socket, its queue keeping each job as a file
// (a backend script of the test stands for the printer).
class CupsSunucusu {
public:
    explicit CupsSunucusu(bool yaziciyla) {
        for (const char* a : {"etc", "spool", "tmp", "cache", "state", "log", "bin/backend"})
            std::filesystem::create_directories(std::filesystem::path(kok.yol()) / a);
        std::filesystem::permissions(kok.yol(), std::filesystem::perms::all);
        for (const auto& g : std::filesystem::directory_iterator("/usr/lib/cups"))
            if (g.path().filename() != "backend")
                std::filesystem::create_symlink(g.path(), std::filesystem::path(kok / "bin") / g.path().filename());
        std::ofstream(kok / "etc/cupsd.conf") << "Listen " << soket() << "\nLogLevel warn\nWebInterface No\n"
                                              << "Browsing Off\nDefaultAuthType None\n"
                                              << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                              << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                              << "  </Limit>\n</Policy>\n";
        std::ofstream(kok / "etc/cups-files.conf") << "ServerRoot " << kok / "etc"
                                                   << "\nRequestRoot " << kok / "spool"
                                                   << "\nTempDir " << kok / "tmp"
                                                   << "\nCacheDir " << kok / "cache"
                                                   << "\nStateDir " << kok / "state"
                                                   << "\nErrorLog " << kok / "log/hata"
                                                   << "\nAccessLog " << kok / "log/erisim"
                                                   << "\nPageLog " << kok / "log/sayfa"
                                                   << "\nServerBin " << kok / "bin"
                                                   << "\nDataDir /usr/share/cups\n";
        std::ofstream(kok / "bin/backend/kayit")
            << "#!/bin/sh\nif [ $# -eq 0 ]; then echo 'direct kayit \"Unknown\" \"Kayit\"'; exit 0; fi\n"
            << "h=\"${DEVICE_URI#kayit:}\"\nif [ -n \"$6\" ]; then cat \"$6\" > \"$h.tmp\"; else cat > \"$h.tmp\"; fi\n"
            << "chmod 644 \"$h.tmp\"; mv \"$h.tmp\" \"$h\"\n";
        std::filesystem::permissions(kok / "bin/backend/kayit",
                                     std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
        SurecAyar a;
        a.program = "/usr/sbin/cupsd";
        a.argumanlar = {"-f", "-c", kok / "etc/cupsd.conf", "-s", kok / "etc/cups-files.conf"};
        a.programlaBiter = true;
        auto s = surecBaslat(a);
        if (!s) return;
        surec = std::move(*s);
        if (!bekleKadar([&] { return varMi(soket()); }, 10s)) return;
        hazir = true;
        if (!yaziciyla) return;
        auto lp = [&](std::vector<std::string> arg) {
            SurecAyar l;
            l.program = "/usr/sbin/lpadmin";
            l.argumanlar = {"-h", soket()};
            l.argumanlar.insert(l.argumanlar.end(), arg.begin(), arg.end());
            auto r = komutCalistir(l);
            return r && r->cikisKodu == 0;
        };
        hazir = lp({"-p", "Kasa", "-E", "-v", "kayit:" + cikti(), "-m", "raw"}) && lp({"-d", "Kasa"});
    }
    ~CupsSunucusu() {
        if (surec) {
            surec->oldur();
            surec->bekle();
        }
    }
    static bool var() { return varMi("/usr/sbin/cupsd") && varMi("/usr/sbin/lpadmin"); }
    std::string soket() const { return kok / "cups.sock"; }
    std::string cikti() const { return kok / "fis.prn"; }
    bool hazir = false;

private:
    GeciciKlasor kok;
    std::unique_ptr<Surec> surec;
};

using masaustu::bildirimler;

TEST_F(KurtarmaTest, YazdirmaDiyalogsuzVarsayilanCupsYazicisina) {
    if (!CupsSunucusu::var()) GTEST_SKIP() << "cupsd yok (cups-daemon paketi)";
    CupsSunucusu cups(true);
    ASSERT_TRUE(cups.hazir);
    ortamAyarla("CUPS_SERVER", cups.soket());
    ortamAyarla("GTK_PRINT_BACKENDS", "cups");
    TestHttpSunucu sunucu;
    uygulamaRotasi(sunucu, "/");
    auto h = calistir(sunucu.adres("/"), [&] {
        ASSERT_TRUE(yuklendi(sunucu.adres("/")));
        betikCalistirVarsa("window.print()");
        ASSERT_TRUE(bekleKadar([&] { return varMi(cups.cikti()); }, 20s)) << "nothing reached the queue";
        auto is = dosyaOku(cups.cikti()).value_or("");
        EXPECT_TRUE(is.rfind("%PDF", 0) == 0 || is.rfind("%!PS", 0) == 0) << is.substr(0, 16);
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

TEST_F(KurtarmaTest, YaziciYoksaTurkceBildirim) {
    if (!CupsSunucusu::var()) GTEST_SKIP() << "cupsd yok (cups-daemon paketi)";
    CupsSunucusu cups(false);
    ASSERT_TRUE(cups.hazir);
    ortamAyarla("CUPS_SERVER", cups.soket());
    ortamAyarla("GTK_PRINT_BACKENDS", "cups");
    TestHttpSunucu sunucu;
    uygulamaRotasi(sunucu, "/");
    size_t once = bildirimler().size();
    auto h = calistir(sunucu.adres("/"), [&] {
        ASSERT_TRUE(yuklendi(sunucu.adres("/")));
        betikCalistirVarsa("window.print()");
        ASSERT_TRUE(bekleKadar([&] { return bildirimler().size() > once; }, 20s)) << "no notification";
        auto b = bildirimler().back();
        EXPECT_EQ(b["baslik"], "Yazıcı bulunamadı");
        EXPECT_NE(b["govde"].get<std::string>().find("varsayılan yazıcı"), std::string::npos);
        pencereKapat();
    });
    EXPECT_FALSE(h);
}

}  // namespace
