// The run drivers seen from outside: the real product executables, the sample hosted
// application on the real PHP, and the stand-in browser that records its arguments.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>

#include "baslangic/calistirma.hpp"
#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/http.hpp"
#include "core/json.hpp"
#include "core/ozet.hpp"
#include "core/urun.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "server/sunucu.hpp"

using namespace std::chrono_literals;

namespace {

// A process as /proc shows it.
struct Islem {
    long long pid = 0;
    std::string program;                  // the resolved executable
    std::vector<std::string> argumanlar;  // without the program name
};

// Empty when the process is gone: any process of the machine may end between the open and the
// read (the stream would throw ESRCH then).
std::string procOku(long long pid, const char* ad) {
    return dosyaOku("/proc/" + std::to_string(pid) + "/" + ad).value_or("");
}

// Every living descendant of `kok` (zombies, which are gone but not yet reaped, left out).
std::vector<Islem> torunlar(long long kok) {
    std::map<long long, std::vector<long long>> cocuklar;
    std::error_code e;
    for (const auto& g : std::filesystem::directory_iterator("/proc", e)) {
        auto ad = g.path().filename().string();
        if (ad.empty() || !std::all_of(ad.begin(), ad.end(), ::isdigit)) continue;
        long long pid = std::stoll(ad);
        auto stat = procOku(pid, "stat");
        auto son = stat.rfind(')');  // the command name may hold blanks and parentheses
        if (son == std::string::npos || son + 4 > stat.size()) continue;
        char durum = stat[son + 2];
        if (durum == 'Z' || durum == 'X') continue;
        cocuklar[std::stoll(stat.substr(son + 4))].push_back(pid);
    }
    std::vector<Islem> o;
    std::vector<long long> sira = {kok};
    while (!sira.empty()) {
        long long p = sira.back();
        sira.pop_back();
        for (long long c : cocuklar[p]) {
            Islem i;
            i.pid = c;
            i.program = std::filesystem::read_symlink("/proc/" + std::to_string(c) + "/exe", e).string();
            auto cmd = bol(procOku(c, "cmdline"), '\0');
            if (!cmd.empty() && cmd.back().empty()) cmd.pop_back();
            if (!cmd.empty()) i.argumanlar.assign(cmd.begin() + 1, cmd.end());
            o.push_back(std::move(i));
            sira.push_back(c);
        }
    }
    return o;
}

bool yasiyor(long long pid) {
    auto stat = procOku(pid, "stat");
    auto son = stat.rfind(')');
    return son != std::string::npos && son + 2 < stat.size() && stat[son + 2] != 'Z';
}

bool argumanVar(const std::vector<std::string>& a, std::string_view aranan) {
    return std::find(a.begin(), a.end(), aranan) != a.end();
}

std::string argumanDegeri(const std::vector<std::string>& a, std::string_view on) {
    for (const auto& x : a)
        if (basliyor(x, on)) return x.substr(on.size());
    return {};
}

Sonuc<HttpYanit> getir(const std::string& url) {
    HttpIstek i;
    i.url = url;
    i.zamanAsimi = 5s;
    return httpGonder(i);
}

// One real product executable with a data folder of its own, a PATH on which the stand-in
// browser is the only browser, and a single-instance lock that no other test shares.
class UctanTest : public ::testing::Test {
protected:
    GeciciKlasor tmp;
    TarayiciVekili tarayici;
    std::string veri = tmp / "veri";
    std::string mesajDosyasi = tmp / "mesaj.txt";
    std::string php;
    std::unique_ptr<Surec> program;

    void SetUp() override {
        klasorOlustur(tmp / "calisma", 0700);
        klasorOlustur(tmp / "program", 0700);
        // PHP comes from the system; the folder holds nothing else, so no real browser is found.
        php = yolundaBul("php");
        klasorOlustur(tmp / "yol", 0700);
        if (!php.empty()) std::filesystem::create_symlink(php, tmp / "yol/php");
    }

    void TearDown() override {
        if (!program) return;
        // Whatever the test left running: the program, its PHP server, its browser windows.
        auto kalanlar = torunlar(program->kimlik());
        program->oldur();
        for (const auto& i : kalanlar) ::kill(static_cast<pid_t>(i.pid), SIGKILL);
        program->bekle();
    }

    std::vector<std::string> ortam(std::vector<std::string> ekler) const {
        // TarayiciVekili has put its folder first on this process's PATH.
        auto yol = ortamDegeri("PATH");
        std::vector<std::string> e = {"QUORVIN_VERI=" + veri,
                                      "QUORVIN_PROGRAM=" + tmp / "program",
                                      "QUORVIN_TEST_MESAJ=" + mesajDosyasi,
                                      "XDG_RUNTIME_DIR=" + tmp / "calisma",
                                      "QUORVIN_VEKIL_OMUR=90000",
                                      "PATH=" + yol.substr(0, yol.find(':')) + ":" + tmp / "yol"};
        e.insert(e.end(), ekler.begin(), ekler.end());
        return urunOrtami(e, {"QUORVIN_TARAYICI", "QUORVIN_BULUT_ADRES", "QUORVIN_UYGULAMA", "LOCALAPPDATA"});
    }

    void baslat(std::string_view kod, std::vector<std::string> argumanlar, std::vector<std::string> ekler = {}) {
        // A server port of this test's own: parallel tests never reach for the product's fixed
        // port together (one PHP would fail on it while the other's answers).
        klasorOlustur(veri, 0700);
        auto durum = yolBirlestir(veri, "durum.json");
        if (!varMi(durum)) dosyaYaz(durum, json{{"port", sakinPort()}}.dump());
        auto a = urunAyari(kod, std::move(argumanlar), ortam(std::move(ekler)));
        a.hataYakala = true;
        auto s = surecBaslat(a);
        ASSERT_TRUE(s) << s.error().metin;
        program = std::move(*s);
    }

    // Waits for the program's end; its exit code, or -2 when it did not end in time.
    int bitisBekle(std::chrono::milliseconds sure) {
        if (!bekleKadar([&] { return !program->calisiyorMu(); }, sure)) return -2;
        program->bekle();
        return program->cikisKodu().value_or(-3);
    }

    std::string cikti() { return program->cikti() + program->hataCikti(); }
    std::string mesajKutulari() const { return dosyaOku(mesajDosyasi).value_or(""); }

    // The log's messages without their time stamps.
    std::vector<std::string> gunlukler() const {
        std::vector<std::string> o;
        for (const auto& s : gunlukSatirlari(veri)) o.push_back(s.size() > 20 ? s.substr(20) : s);
        return o;
    }
    bool gunlukteVar(std::string_view m) const {
        auto g = gunlukler();
        return std::find(g.begin(), g.end(), m) != g.end();
    }

    // The living stand-in browser window of a profile ("sihirbaz" or "uygulama").
    std::optional<Islem> pencere(std::string_view profil) const {
        auto dizin = "--user-data-dir=" + yolBirlestir(veri, "pencere-" + std::string(profil));
        for (auto& i : torunlar(program->kimlik()))
            if (i.program == fiksturYolu("tarayici_vekil") && argumanVar(i.argumanlar, dizin)) return i;
        return std::nullopt;
    }
    std::optional<Islem> pencereBekle(std::string_view profil, std::chrono::milliseconds sure = 20s) const {
        std::optional<Islem> p;
        bekleKadar([&] { return (p = pencere(profil)).has_value() || !program->calisiyorMu(); }, sure);
        return p;
    }

    // The PHP server processes of the program.
    std::vector<Islem> phpSunuculari() const {
        std::vector<Islem> o;
        for (auto& i : torunlar(program->kimlik()))
            if (argumanVar(i.argumanlar, "-S")) o.push_back(i);
        return o;
    }
};

// The console as the page uses it: its address, the token from the served page, operations.
struct Konsol {
    std::string adres;
    std::string jeton;

    // The token is the address's fragment, as the page reads it; the page itself has none.
    static Konsol ac(const std::string& adres) {
        auto diyez = adres.find('#');
        Konsol k{adres.substr(0, diyez), diyez == std::string::npos ? std::string() : adres.substr(diyez + 1)};
        auto sayfa = getir(k.adres);
        EXPECT_TRUE(sayfa && sayfa->durum == 200) << (sayfa ? sayfa->govde : sayfa.error().metin);
        EXPECT_EQ(k.jeton.size(), 24u) << "no token in the address " << adres;
        if (sayfa) EXPECT_EQ(sayfa->govde.find(k.jeton), std::string::npos) << "the page carries the token";
        return k;
    }

    json islem(const std::string& ad, const json& alanlar = json::object()) const {
        HttpIstek i;
        i.yontem = "POST";
        i.url = adres + ad;
        i.basliklar = {{"Content-Type", "application/json"}, {"X-Jeton", jeton}};
        i.govde = alanlar.dump();
        i.zamanAsimi = 20s;
        auto y = httpGonder(i);
        if (!y) return json{{"ok", false}, {"aktarim", y.error().metin}};
        auto j = jsonCoz(y->govde);
        return j.value_or(json{{"ok", false}, {"ham", y->govde}});
    }

    // "baslat" ends the console, whose server closes its connections at once without waiting
    // for answers in progress: a cut answer is a start too.
    bool baslat() const {
        auto y = islem("baslat");
        EXPECT_TRUE(y == json({{"ok", true}}) || y.contains("aktarim")) << y;
        return y.value("ok", false) || y.contains("aktarim");
    }
};

const json firmaAlanlari{{"firma", "Köşe Bakkal"},
                         {"ad", "Ayşe Yılmaz"},
                         {"telefon", "0212 000 00 00"},
                         {"eposta", "ayse@example.com"},
                         {"parola", "çok-gizli-parola"}};

TEST_F(UctanTest, YerelUrunIlkAcilistanPencereKapanisina) {
    if (php.empty()) GTEST_SKIP() << "no php on PATH";
    baslat("nakro", {}, {"QUORVIN_UYGULAMA=" + kaynakYolu("uygulama")});

    // No config.php: the setup console comes first, in a window of its own profile.
    auto konsolPenceresi = pencereBekle("sihirbaz");
    ASSERT_TRUE(konsolPenceresi) << cikti();
    auto konsolAdresi = argumanDegeri(konsolPenceresi->argumanlar, "--app=");
    ASSERT_TRUE(std::regex_match(konsolAdresi, std::regex("http://127\\.0\\.0\\.1:[0-9]+/#[A-Za-z0-9_-]{24}")))
        << konsolAdresi;
    auto konsol = Konsol::ac(konsolAdresi);

    auto b = konsol.islem("bilgi");
    EXPECT_EQ(b["kurulu"], false) << b;
    EXPECT_EQ(b["bilesen_hazir"], true) << b;
    EXPECT_EQ(konsol.islem("baslat"), json({{"ok", false}, {"mesaj", "Kurulum tamamlanmadı."}}));
    auto k = konsol.islem("firma-kur", firmaAlanlari);
    ASSERT_EQ(k["ok"], true) << k;
    EXPECT_EQ(k["mesaj"], "Kurulum tamamlandı: Köşe Bakkal. Yönetici girişi: ayse@example.com");
    EXPECT_TRUE(phpSunuculari().empty()) << "no server before the start";

    ASSERT_TRUE(konsol.baslat());
    // The shell closes the console window itself, then opens the application's.
    EXPECT_TRUE(bekleKadar([&] { return !yasiyor(konsolPenceresi->pid); }, 5s)) << "console window still open";
    auto uygulama = pencereBekle("uygulama");
    ASSERT_TRUE(uygulama) << cikti();
    auto adres = argumanDegeri(uygulama->argumanlar, "--app=");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(adres, m, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/"))) << adres;
    int port = std::stoi(m[1]);
    EXPECT_TRUE(gunlukteVar("uygulama açıldı " + adres)) << ::testing::PrintToString(gunlukler());

    auto girisSayfasi = [&] {
        auto y = getir(adres);
        return y && y->durum == 200 && y->govde.find("<h1>Giriş</h1>") != std::string::npos &&
               y->govde.find("Köşe Bakkal") != std::string::npos;
    };
    EXPECT_TRUE(girisSayfasi()) << "the sample application's sign-in page";

    // The watchdog: a killed server is back within about one tick, on the same address.
    auto sunucular = phpSunuculari();
    ASSERT_EQ(sunucular.size(), 1u);
    auto ilk = sunucular[0];
    EXPECT_TRUE(argumanVar(ilk.argumanlar, "127.0.0.1:" + std::to_string(port)));
    EXPECT_FALSE(gunlukteVar("yerel sunucu yeniden başlatılıyor"));
    auto olduruldu = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(static_cast<pid_t>(ilk.pid), SIGKILL), 0);
    ASSERT_TRUE(bekleKadar([&] { return gunlukteVar("yerel sunucu yeniden başlatılıyor"); }, 5s));
    auto gecen = std::chrono::steady_clock::now() - olduruldu;
    EXPECT_LT(gecen, 3s) << "the restart should follow within one 2 s tick";
    EXPECT_TRUE(bekleKadar(girisSayfasi, 5s)) << "the page works again at " << adres;
    sunucular = phpSunuculari();
    ASSERT_EQ(sunucular.size(), 1u);
    EXPECT_NE(sunucular[0].pid, ilk.pid);

    // The user closes the window: the server goes with it and the program ends quietly.
    auto son = sunucular[0];
    ASSERT_EQ(::kill(static_cast<pid_t>(uygulama->pid), SIGTERM), 0);
    EXPECT_EQ(bitisBekle(15s), 0) << cikti();
    EXPECT_TRUE(gunlukteVar("pencere kapatıldı")) << ::testing::PrintToString(gunlukler());
    EXPECT_FALSE(yasiyor(son.pid)) << "the PHP server outlived the window";
    EXPECT_FALSE(portAcikMi("127.0.0.1", port, 300ms));
    EXPECT_EQ(mesajKutulari(), "");

    // The order of the run, as the log tells it.
    std::vector<std::string> sira;
    for (const auto& g : gunlukler())
        for (const char* o : {"uygulama açıldı", "yerel sunucu yeniden başlatılıyor", "pencere kapatıldı"})
            if (basliyor(g, o)) sira.push_back(o);
    EXPECT_EQ(sira,
              (std::vector<std::string>{"uygulama açıldı", "yerel sunucu yeniden başlatılıyor", "pencere kapatıldı"}));
}

// A signal to the program: the catchable ones end it in order (window, watchdog, server), and
// every one, SIGKILL included, takes the PHP server and the browser window with it, so that the
// next start finds its port free and keeps its address.
TEST_F(UctanTest, SinyalCocuklariGerideBirakmaz) {
    if (php.empty()) GTEST_SKIP() << "no php on PATH";
    klasorOlustur(veri, 0700);
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri, "config.php"), "<?php return [];"));
    const auto uygulamaKlasoru = "QUORVIN_UYGULAMA=" + kaynakYolu("uygulama");
    int port = 0;
    for (int sinyal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(sinyal));
        baslat("nakro", {}, {uygulamaKlasoru});
        auto pencereSureci = pencereBekle("uygulama");
        ASSERT_TRUE(pencereSureci) << cikti();
        std::smatch m;
        auto adres = argumanDegeri(pencereSureci->argumanlar, "--app=");
        ASSERT_TRUE(std::regex_match(adres, m, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/"))) << adres;
        // Every start is back on the first one's port.
        if (port == 0) port = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[1]), port);
        auto sunucular = phpSunuculari();
        ASSERT_EQ(sunucular.size(), 1u);

        ASSERT_EQ(::kill(static_cast<pid_t>(program->kimlik()), sinyal), 0);
        int kod = bitisBekle(10s);
        if (sinyal == SIGKILL) {
            EXPECT_EQ(kod, -1);
        } else {
            EXPECT_EQ(kod, 0) << cikti();
            EXPECT_TRUE(gunlukteVar("pencere kapatıldı"));
        }
        EXPECT_TRUE(bekleKadar([&] { return !yasiyor(sunucular[0].pid) && !yasiyor(pencereSureci->pid); }, 5s))
            << "PHP " << yasiyor(sunucular[0].pid) << ", browser " << yasiyor(pencereSureci->pid);
        EXPECT_FALSE(portAcikMi("127.0.0.1", port, 300ms));
        EXPECT_EQ(mesajKutulari(), "");
        EXPECT_EQ(jsonCoz(dosyaOku(yolBirlestir(veri, "durum.json")).value_or("")).value_or(json())["port"], port);
        program.reset();
        dosyaSil(yolBirlestir(veri, "gunluk"));
        agacSil(yolBirlestir(veri, "gunluk"));
    }
}

// The vendor API stand-in offering version 2.3.0 and the stand-in installer as its download.
struct GuncellemeSunucusu {
    TestHttpSunucu sunucu;
    std::string kurulum = dosyaOku(fiksturYolu("kurulum_vekil")).value_or("");
    GuncellemeSunucusu() {
        sunucu.rota("/api/surum", [](const TestIstek&, TestYanit& y) {
            y.gonder(200, R"({"ok":true,"guncelleme":true,"surum":"2.3.0"})", {{"Content-Type", "application/json"}});
        });
        sunucu.rota("/api/surum-indir", [this](const TestIstek&, TestYanit& y) {
            y.gonder(200, kurulum,
                     {{"Content-Type", "application/octet-stream"}, {"X-Content-SHA256", sha256Hex(kurulum)}});
        });
    }
    std::string adres() const {
        auto a = sunucu.adres("/");
        return a.substr(0, a.size() - 1);
    }
};

// After an update's installer has started, the console asks the program to quit (1.5 s
// later); the local driver's watchdog closes the application window, which is a normal end and
// shows nothing. The request may fall due while the window is open, or be queued already when
// the start comes.
TEST_F(UctanTest, GuncellemeSonrasiCikisIstegiPencereyiKapatir) {
    if (php.empty()) GTEST_SKIP() << "no php on PATH";
    for (auto bekleme : {0ms, 2500ms}) {
        SCOPED_TRACE("start " + std::to_string(bekleme.count()) + " ms after the update");
        agacSil(veri);
        GuncellemeSunucusu api;
        ASSERT_FALSE(api.kurulum.empty());
        auto kurulumKaydi = tmp / "kurulum.txt";
        dosyaSil(kurulumKaydi);
        baslat("nakro", {},
               {"QUORVIN_UYGULAMA=" + kaynakYolu("uygulama"), "QUORVIN_SUNUCU=" + api.adres(),
                "QUORVIN_VEKIL_KURULUM=" + kurulumKaydi});
        auto konsolPenceresi = pencereBekle("sihirbaz");
        ASSERT_TRUE(konsolPenceresi) << cikti();
        auto konsol = Konsol::ac(argumanDegeri(konsolPenceresi->argumanlar, "--app="));
        ASSERT_EQ(konsol.islem("firma-kur", firmaAlanlari)["ok"], true);

        auto g = konsol.islem("guncelle-uygula");
        ASSERT_EQ(g, json({{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}}));
        EXPECT_TRUE(bekleKadar([&] { return varMi(kurulumKaydi); }, 5s));
        EXPECT_EQ(dosyaOku(kurulumKaydi).value_or(""), "/S\n/GUNCELLEME\n");
        std::this_thread::sleep_for(bekleme);
        ASSERT_TRUE(konsol.baslat());

        // The stand-in lives 90 s unless killed: an end in time means the shell closed it.
        EXPECT_EQ(bitisBekle(10s), 0) << cikti();
        // A queued request kills the application's browser as it starts, often before the
        // stand-in has recorded anything, so the program's own log tells that the console
        // was left for the application and that its window run ended.
        const std::string acildi = "uygulama açıldı http://127.0.0.1:";
        auto kayit = gunlukler();
        auto uygulama =
            std::find_if(kayit.begin(), kayit.end(), [&](const std::string& s) { return s.starts_with(acildi); });
        ASSERT_NE(uygulama, kayit.end()) << "the application was not reached: " << ::testing::PrintToString(kayit);
        EXPECT_NE(std::find(uygulama, kayit.end(), "pencere kapatıldı"), kayit.end())
            << ::testing::PrintToString(kayit);
        EXPECT_EQ(mesajKutulari(), "") << "a window closed by the shell is no failure";
        auto port = std::stoi(uygulama->substr(acildi.size()));
        EXPECT_FALSE(portAcikMi("127.0.0.1", port, 300ms));
        program.reset();
    }
}

// The local driver's ways to fail: a server that does not start is told in a message box; a
// setup console closed before the end ends the program without a word.
TEST_F(UctanTest, YerelSurucuHataYollari) {
    klasorOlustur(yolBirlestir(veri, "php"), 0700);
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri, "config.php"), "<?php return [];"));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri, "php", "php"), "#!/bin/sh\nexit 1\n", 0755));
    baslat("nakro", {}, {"QUORVIN_UYGULAMA=" + kaynakYolu("uygulama")});
    EXPECT_EQ(bitisBekle(10s), 0) << cikti();
    EXPECT_EQ(mesajKutulari(), urunBul("nakro").Ad + "\nProgram başlatılamadı: Yerel sunucu başlatılamadı\n");
    EXPECT_TRUE(tarayici.argumanlar().empty()) << "no window opens";
    EXPECT_FALSE(gunlukteVar("pencere kapatıldı"));
    program.reset();

    agacSil(veri);
    dosyaSil(mesajDosyasi);
    baslat("nakro", {}, {"QUORVIN_UYGULAMA=" + kaynakYolu("uygulama")});
    auto konsolPenceresi = pencereBekle("sihirbaz");
    ASSERT_TRUE(konsolPenceresi) << cikti();
    // The user closes the console window, later than a window handed to a running browser
    // comes back (8 s).
    std::this_thread::sleep_for(8500ms);
    ASSERT_EQ(::kill(static_cast<pid_t>(konsolPenceresi->pid), SIGTERM), 0);
    EXPECT_EQ(bitisBekle(10s), 0) << cikti();
    EXPECT_EQ(mesajKutulari(), "");
    EXPECT_TRUE(phpSunuculari().empty());
    for (const auto& g : gunlukler()) EXPECT_FALSE(basliyor(g, "uygulama açıldı")) << g;
    auto a = tarayici.argumanlar();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[1], "--user-data-dir=" + yolBirlestir(veri, "pencere-sihirbaz")) << "the last window was the console";
}

// 20 s after a local start the background check logs a newer version; nothing is shown.
TEST_F(UctanTest, ArkaPlanGuncellemeDenetimiGunluge) {
    if (php.empty()) GTEST_SKIP() << "no php on PATH";
    GuncellemeSunucusu api;
    klasorOlustur(veri, 0700);
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri, "config.php"), "<?php return [];"));
    baslat("nakro", {}, {"QUORVIN_UYGULAMA=" + kaynakYolu("uygulama"), "QUORVIN_SUNUCU=" + api.adres()});
    auto p = pencereBekle("uygulama");
    ASSERT_TRUE(p) << cikti();
    std::this_thread::sleep_for(15s);
    EXPECT_FALSE(gunlukteVar("güncelleme var: 2.3.0")) << "not before its 20 s";
    EXPECT_TRUE(bekleKadar([&] { return gunlukteVar("güncelleme var: 2.3.0"); }, 10s))
        << ::testing::PrintToString(gunlukler());
    EXPECT_EQ(mesajKutulari(), "");
    ::kill(static_cast<pid_t>(p->pid), SIGTERM);
    EXPECT_EQ(bitisBekle(10s), 0) << cikti();
}

struct BulutDurumu {
    const char* ad;
    const char* kod;
    std::vector<std::string> argumanlar;
    std::string bulutAdres;  // QUORVIN_BULUT_ADRES, empty for none
    std::string beklenen;    // the window's address
};

TEST_F(UctanTest, BulutUrunleriAdresleriniAcar) {
    const std::vector<BulutDurumu> durumlar = {
        {"ravik", "ravik", {}, "", "https://kasa.ravik.quorvin.com.tr/giris"},
        {"ravik with an override, taken as it is",
         "ravik",
         {},
         "http://127.0.0.1:9/ozel/yol?a=1&b=%41",
         "http://127.0.0.1:9/ozel/yol?a=1&b=%41"},
        {"lunet", "lunet", {}, "", "https://posta.lunet.quorvin.com.tr/posta"},
        {"lunet with mailto",
         "lunet",
         {"mailto:ayse@example.com?subject=Toplantı notu"},
         "",
         "https://posta.lunet.quorvin.com.tr/posta?yaz=mailto%3Aayse%40example.com%3Fsubject%3DToplant%C4%B1+notu"},
        {"lunet with mailto after a switch, and an override",
         "lunet",
         {"--pencere", "MAILTO:x@y.z"},
         "http://127.0.0.1:9/lunet/",
         "http://127.0.0.1:9/lunet/posta?yaz=MAILTO%3Ax%40y.z"},
    };
    tarayici.cikisKodu(0);
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        agacSil(veri);
        dosyaSil(tarayici.kayitDosyasi());
        std::vector<std::string> ekler;
        if (!d.bulutAdres.empty()) ekler.push_back("QUORVIN_BULUT_ADRES=" + d.bulutAdres);
        baslat(d.kod, d.argumanlar, ekler);
        EXPECT_EQ(bitisBekle(10s), 0) << cikti();
        auto a = tarayici.argumanlar();
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a[0], "--app=" + d.beklenen);
        EXPECT_EQ(a[1], "--user-data-dir=" + yolBirlestir(veri, "pencere-uygulama"));
        EXPECT_EQ(mesajKutulari(), "");
        program.reset();
    }
}

TEST_F(UctanTest, KendiligindenKapananPencereHatasiGosterilir) {
    tarayici.cikisKodu(3);
    baslat("ravik", {});
    EXPECT_EQ(bitisBekle(10s), 0) << cikti();
    EXPECT_EQ(mesajKutulari(), "RAVIK Kasa\nçıkış kodu 3\n");
}

// A compose request left from an earlier run is dropped while a browser window shows the
// product (only an embedded window can be sent to the compose page).
TEST_F(UctanTest, TarayiciKipindeYazmaIstegiDusurulur) {
    klasorOlustur(veri, 0700);
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri, "mailto.istek"), "mailto:x@y.z\n"));
    baslat("lunet", {});
    auto p = pencereBekle("uygulama");
    ASSERT_TRUE(p) << cikti();
    EXPECT_TRUE(bekleKadar([&] { return !varMi(yolBirlestir(veri, "mailto.istek")); }, 3s));
    EXPECT_TRUE(yasiyor(p->pid));
    EXPECT_EQ(argumanDegeri(p->argumanlar, "--app="), "https://posta.lunet.quorvin.com.tr/posta");
    ::kill(static_cast<pid_t>(p->pid), SIGTERM);
    EXPECT_EQ(bitisBekle(10s), 0) << cikti();
    EXPECT_EQ(mesajKutulari(), "");
}

}  // namespace
