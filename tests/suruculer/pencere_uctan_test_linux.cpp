// The real product executables in their own embedded window (WebKitGTK) on a desktop of the
// test's own: an X server with openbox, a private session bus with the stand-in tray host and
// notification daemon, xdg-open replaced by a recorder, loopback pages that report what they saw.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "baslangic/calistirma.hpp"
#include "core/dosya.hpp"
#include "core/http.hpp"
#include "core/json.hpp"
#include "ortak/masaustu_ortami.hpp"
#include "ortak/pty_hatti_linux.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/test_http_sunucu.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Empty when the process is gone: any process of the machine may end between the open and the
// read (the stream would throw ESRCH then).
std::string procOku(const std::string& yol) { return dosyaOku(yol).value_or(""); }

// Living descendants of `kok` whose command name starts with `ad` (all when empty).
std::vector<long long> torunSurecler(long long kok, std::string_view ad = {}) {
    std::map<long long, std::vector<std::pair<long long, std::string>>> cocuklar;
    std::error_code e;
    for (const auto& g : std::filesystem::directory_iterator("/proc", e)) {
        auto s = g.path().filename().string();
        if (s.empty() || !std::all_of(s.begin(), s.end(), ::isdigit)) continue;
        auto stat = procOku(g.path() / "stat");
        auto ac = stat.find('('), son = stat.rfind(')');
        if (ac == std::string::npos || son == std::string::npos || son + 4 > stat.size()) continue;
        if (stat[son + 2] == 'Z') continue;
        cocuklar[std::stoll(stat.substr(son + 4))].push_back({std::stoll(s), stat.substr(ac + 1, son - ac - 1)});
    }
    std::vector<long long> o, sira = {kok};
    while (!sira.empty()) {
        long long p = sira.back();
        sira.pop_back();
        for (auto& [c, komut] : cocuklar[p]) {
            if (ad.empty() || komut.starts_with(ad)) o.push_back(c);
            sira.push_back(c);
        }
    }
    return o;
}

class PencereUctanTest : public ::testing::Test {
protected:
    GeciciKlasor tmp;
    std::string veri = tmp / "veri";
    TestHttpSunucu sunucu;
    std::unique_ptr<Surec> program;
    std::mutex kilit;
    std::vector<json> raporlar;

    void SetUp() override {
        std::string neden;
        if (masaustu::hazirla(&neden) != masaustu::Hazirlik::hazir) GTEST_SKIP() << "masaüstü kurulamadı: " << neden;
        klasorOlustur(tmp / "yol", 0700);
        klasorOlustur(tmp / "calisma", 0700);
        klasorOlustur(veri, 0700);
        std::ofstream(tmp / "yol/xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << (tmp / "xdg-open.kayit") << "'\n";
        std::filesystem::permissions(tmp / "yol/xdg-open", std::filesystem::perms::owner_all);
        // What the page saw comes back as JSON bodies.
        sunucu.rota("/rapor", [this](const TestIstek& i, TestYanit& y) {
            std::lock_guard k(kilit);
            raporlar.push_back(json::parse(i.Govde, nullptr, false));
            y.gonder(204);
        });
    }

    void TearDown() override {
        if (!program) return;
        auto kalanlar = torunSurecler(program->kimlik());
        program->oldur();
        for (auto p : kalanlar) ::kill(static_cast<pid_t>(p), SIGKILL);
        program->bekle();
    }

    void sayfa(const std::string& yol, std::string html) {
        sunucu.rota(yol, [html](const TestIstek&, TestYanit& y) {
            y.gonder(200, html, {{"Content-Type", "text/html; charset=utf-8"}});
        });
    }

    void baslat(std::string_view kod, std::vector<std::string> ekler = {}) {
        auto s = surecBaslat(ayari(kod, std::move(ekler)));
        ASSERT_TRUE(s) << s.error().metin;
        program = std::move(*s);
    }

    SurecAyar ayari(std::string_view kod, std::vector<std::string> ekler, std::vector<std::string> argumanlar = {}) {
        auto durum = yolBirlestir(veri, "durum.json");
        if (!varMi(durum)) dosyaYaz(durum, json{{"port", sakinPort()}}.dump());
        std::vector<std::string> e = {"QUORVIN_VERI=" + veri,
                                      "QUORVIN_PROGRAM=" + tmp / "program",
                                      "QUORVIN_TEST_MESAJ=" + tmp / "mesaj.txt",
                                      "XDG_RUNTIME_DIR=" + tmp / "calisma",
                                      "QUORVIN_VEKIL_OMUR=90000",
                                      "DISPLAY=" + ortamDegeri("DISPLAY"),
                                      "DBUS_SESSION_BUS_ADDRESS=" + ortamDegeri("DBUS_SESSION_BUS_ADDRESS"),
                                      "PATH=" + tmp / "yol" + ":" + ortamDegeri("PATH")};
        e.insert(e.end(), ekler.begin(), ekler.end());
        return urunAyari(
            kod, std::move(argumanlar),
            urunOrtami(e, {"QUORVIN_TARAYICI", "QUORVIN_BULUT_ADRES", "QUORVIN_UYGULAMA", "LOCALAPPDATA"}));
    }

    int bitisBekle(std::chrono::milliseconds sure) {
        if (!bekleKadar([&] { return !program->calisiyorMu(); }, sure)) return -2;
        program->bekle();
        return program->cikisKodu().value_or(-3);
    }

    std::optional<json> rapor(const std::string& alan, std::chrono::milliseconds sure = 15s) {
        std::optional<json> o;
        bekleKadar(
            [&] {
                std::lock_guard k(kilit);
                for (auto& r : raporlar)
                    if (r.is_object() && r.contains(alan)) return o = r, true;
                return false;
            },
            sure);
        return o;
    }

    std::string pencere(const std::string& baslik, std::chrono::milliseconds sure = 15s) {
        std::string w;
        bekleKadar(
            [&] {
                auto l = masaustu::pencereler(baslik);
                if (!l.empty()) w = l.front();
                return !w.empty() || !program->calisiyorMu();
            },
            sure);
        return w;
    }

    bool gunlukteVar(std::string_view m) const {
        for (auto& s : gunlukSatirlari(veri))
            if (s.size() > 20 && s.substr(20) == m) return true;
        return false;
    }

    std::string xdgOpen() const { return dosyaOku(tmp / "xdg-open.kayit").value_or(""); }
};

std::vector<json> bildirimler() {
    std::vector<json> o;
    for (auto& k : masaustu::kayitlar())
        if (k["cagri"] == "Notify") o.push_back(k);
    return o;
}

std::string sniServisi(long long pid) {
    // The icon registers under the program's own connection.
    for (auto& k : masaustu::kayitlar()) {
        if (k["cagri"] != "RegisterStatusNotifierItem") continue;
        std::string s = k["servis"];
        auto y = masaustu::dbusCagir("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.GetConnectionUnixProcessID", {s});
        // The whole number ("(uint32 123,)"): a shorter id may be a part of a longer one.
        if (y && y->find("uint32 " + std::to_string(pid) + ",") != std::string::npos) return s;
    }
    return {};
}

constexpr const char* raporBetigi = R"js(
<script>
function rapor(o) { return fetch('/rapor', {method: 'POST', body: JSON.stringify(o)}); }
addEventListener('DOMContentLoaded', async function () {
  var r = {urun: window.__quorvinUrun || null, masaustu: !!(window.__quorvin && window.__quorvin.masaustu),
           seri: typeof navigator.serial, bildirim: typeof Notification, ua: navigator.userAgent};
  try { r.liste = await window.__quorvin.cagir('seri.liste'); } catch (e) { r.seriHata = String(e); }
  await rapor(r);
  var ayarAcik = false;
  new MutationObserver(function () {
    var simdi = !!document.getElementById('quorvin-ayar-ort');
    if (simdi === ayarAcik) return;
    ayarAcik = simdi;
    rapor(simdi ? {ayarlar: true} : {ayarlarKapandi: true});
  }).observe(document.documentElement, {childList: true, subtree: true});
});
</script>)js";

// A cloud product in its own window: the bridge in the real engine, notifications, the unread
// count on the tray icon, mail and external links to the system, the settings dialog, the
// close to the tray and the exit from there.
TEST_F(PencereUctanTest, BulutUrunuKendiPenceresindeKopruyle) {
    std::string html = std::string(
                           "<!doctype html><title>Gelen</title><body style='margin:0'>"
                           "<a target=_blank href='http://dis.example.test:81/x' style='position:fixed;"
                           "left:0;top:0;width:100%;height:45%;background:#ddd'>dış</a>"
                           "<a target=_blank href='/ic' style='position:fixed;left:0;top:45%;width:100%;"
                           "height:45%;background:#bbb'>iç</a>"
                           "<a id=posta href='mailto:ayse@example.com' style='position:fixed;left:0;top:90%;"
                           "width:100%;height:10%'>posta</a>"
                           "</body>") +
                       raporBetigi;
    sayfa("/", html);
    sayfa("/posta", html);
    sayfa("/ic", "<title>Ic Sayfa</title>iç");
    size_t onceki = bildirimler().size();
    baslat("lunet", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")});

    auto r = rapor("urun");
    ASSERT_TRUE(r) << dosyaOku(tmp / "mesaj.txt").value_or("");
    EXPECT_EQ((*r)["urun"]["kod"], "lunet");
    EXPECT_EQ((*r)["urun"]["kok"], sunucu.adres("/"));
    EXPECT_EQ((*r)["masaustu"], true);
    EXPECT_EQ((*r)["seri"], "object");
    EXPECT_TRUE((*r)["liste"].is_array()) << *r;
    EXPECT_TRUE((*r)["ua"].get<std::string>().ends_with(" QuorvinMasaustu/2.2.0 (lunet)")) << *r;
    EXPECT_TRUE(gunlukteVar("yerleşik pencere açıldı (WebKitGTK)"));
    auto w = pencere("^LUNET$");
    ASSERT_FALSE(w.empty());
    auto servis = sniServisi(program->kimlik());
    ASSERT_FALSE(servis.empty()) << "a tray product shows its icon at start";

    masaustu::komut({"xdotool", "windowactivate", "--sync", w});
    masaustu::komut({"xdotool", "key", "ctrl+comma"});
    EXPECT_TRUE(rapor("ayarlar")) << "Ctrl+, opens the settings dialog";
    masaustu::komut({"xdotool", "key", "Escape"});
    // The engine queues key and mouse events apart: a click sent right after the key can reach
    // the page first and land on the dialog's backdrop.
    EXPECT_TRUE(rapor("ayarlarKapandi")) << "Escape closes the settings dialog";
    auto g = masaustu::pencereGeometrisi(w);
    auto tikla = [&](double oran) {
        masaustu::komut({"xdotool", "mousemove", "--window", w, std::to_string(g[2] / 2),
                         std::to_string(static_cast<int>(g[3] * oran))});
        masaustu::komut({"xdotool", "click", "1"});
    };
    tikla(0.2);
    EXPECT_TRUE(bekleKadar([&] { return xdgOpen().find("http://dis.example.test:81/x\n") != std::string::npos; }, 5s))
        << xdgOpen();
    tikla(0.95);
    EXPECT_TRUE(bekleKadar([&] { return xdgOpen().find("mailto:ayse@example.com") != std::string::npos; }, 5s))
        << xdgOpen();
    tikla(0.65);
    EXPECT_FALSE(pencere("^Ic Sayfa$", 10s).empty()) << "an internal pop-up opens in a window of its own";

    // The close box hides a tray product, with the notice once; the tray's exit ends it.
    masaustu::kapatKutusu(w);
    EXPECT_TRUE(bekleKadar([&] { return masaustu::pencereler("^LUNET$").empty(); }, 5s));
    EXPECT_TRUE(bekleKadar(
        [&] {
            // Only this run's notices: the desktop's record outlives a test.
            auto b = bildirimler();
            for (size_t i = onceki; i < b.size(); ++i)
                if (b[i]["baslik"] == "LUNET çalışmaya devam ediyor") return true;
            return false;
        },
        5s));
    EXPECT_TRUE(program->calisiyorMu());
    EXPECT_GT(bildirimler().size(), onceki);
    masaustu::dbusCagir(servis, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"});
    EXPECT_EQ(bitisBekle(10s), 0);
    EXPECT_EQ(dosyaOku(tmp / "mesaj.txt").value_or(""), "");
    EXPECT_FALSE(varMi(yolBirlestir(veri, "yerlesik.calisiyor")));
}

// A port's data goes only to the document that opened it: when a top-level navigation commits,
// every open port closes (a pty stands for the device).
TEST_F(PencereUctanTest, BelgeDegisinceSeriPortlarKapanir) {
    int usta = -1, alt = -1;
    ASSERT_EQ(openpty(&usta, &alt, nullptr, nullptr, nullptr), 0);
    std::string altYol = ttyname(alt);
    ::close(alt);  // the product opens the slave itself
    // A name of this process's own: only ports of the list may be opened.
    std::string ad = "/dev/ttyUSB8" + std::to_string(getpid() % 100000);
    ::unlink(ad.c_str());
    ASSERT_EQ(::symlink(altYol.c_str(), ad.c_str()), 0);
    struct Temizle {
        std::string ad;
        int usta;
        ~Temizle() {
            ::unlink(ad.c_str());
            ::close(usta);
        }
    } temizle{ad, usta};
    const std::string sarici =
        "<script>function rapor(o){return fetch('/rapor',{method:'POST',body:JSON.stringify(o)})}"
        "var asil=window.__quorvinAl;window.__quorvinAl=function(m){"
        "if(m&&m.olay==='seri.veri')rapor({veri:atob(m.b64),sayfa:location.pathname});asil(m)};</script>";
    sayfa("/port", sarici +
                       "<title>Port</title><script>var ilk=true;addEventListener('DOMContentLoaded',async function(){"
                       "try{var k=await window.__quorvin.cagir('seri.ac',{port:'" +
                       ad +
                       "',baud:9600});await rapor({acildi:k})}catch(e){rapor({hata:String(e)})}});"
                       "var eski=window.__quorvinAl;window.__quorvinAl=function(m){eski(m);"
                       "if(m&&m.olay==='seri.veri'&&ilk){ilk=false;setTimeout(function(){location='/sonraki'},200)}}"
                       "</script>");
    sayfa("/sonraki", sarici + "<title>Sonraki</title><script>rapor({sonraki:1})</script>");
    baslat("lunet", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/port")});
    auto a = rapor("acildi");
    ASSERT_TRUE(a) << (rapor("hata", 1s) ? rapor("hata", 1s)->dump() : dosyaOku(tmp / "mesaj.txt").value_or(""));
    ASSERT_EQ(::write(usta, "A", 1), 1);
    auto v = rapor("veri");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["sayfa"], "/port");
    ASSERT_TRUE(rapor("sonraki"));
    // The port was closed with its document: the device side sees the hang-up.
    EXPECT_TRUE(bekleKadar(
        [&] {
            pollfd p{usta, POLLIN, 0};
            return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
        },
        5s));
    ::write(usta, "B", 1);
    std::this_thread::sleep_for(1s);
    std::lock_guard k(kilit);
    for (auto& r : raporlar) EXPECT_FALSE(r.contains("veri") && r["sayfa"] == "/sonraki") << r;
}

// The page bridge's desktop features that go through the tray and the notification daemon.
TEST_F(PencereUctanTest, BildirimVeOkunmamisSayisi) {
    sayfa("/posta", std::string("<!doctype html><title>Gelen</title>") + raporBetigi +
                        "<script>addEventListener('load', function () { setTimeout(function () {"
                        "new Notification('Yeni ileti', {body: 'Ayşe yazdı'}); document.title = '(3) Gelen';"
                        "}, 100); });</script>");
    baslat("lunet", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")});
    ASSERT_TRUE(rapor("urun"));
    std::string servis;
    ASSERT_TRUE(bekleKadar([&] { return !(servis = sniServisi(program->kimlik())).empty(); }, 5s));
    EXPECT_TRUE(bekleKadar(
        [&] {
            for (auto& b : bildirimler())
                if (b["baslik"] == "Yeni ileti" && b["govde"] == "Ayşe yazdı") return true;
            return false;
        },
        5s));
    EXPECT_TRUE(bekleKadar(
        [&] {
            auto t = masaustu::dbusCagir(servis, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                                         {"org.kde.StatusNotifierItem", "Title"});
            return t && t->find("LUNET — 3 okunmamış ileti") != std::string::npos;
        },
        5s));
    masaustu::dbusCagir(servis, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"});
    EXPECT_EQ(bitisBekle(10s), 0);
}

// The bridge's ports in the real window: a port open when the page reloads is free for the next
// document; a device that stops reading fails its write after the stall time while the page's
// other requests answer at once.
TEST_F(PencereUctanTest, YenilenenSayfaPortuYenidenAcarDurganAygitBeklet) {
    // The test reads what the port wrote, or stops reading, as a stalled device does.
    PtyHatti aygit("/dev/ttyUSB8");
    if (!aygit.hazir()) GTEST_SKIP() << "/dev altında bağlantı kurulamadı (root gerekir)";
    sayfa("/posta", std::string("<!doctype html><title>Gelen</title>") + raporBetigi + R"js(<script>
addEventListener('DOMContentLoaded', async function () {
  localStorage.setItem('quorvinSeriPort', JSON.stringify([)js" +
                        json(aygit.ad).dump() + R"js(]));
  var tur = Number(sessionStorage.getItem('tur') || '1');
  sessionStorage.setItem('tur', String(tur + 1));
  var p = (await navigator.serial.getPorts())[0];
  var r = {tur: tur};
  try { await p.open({baudRate: 9600}); r.acildi = true; } catch (e) { r.acildi = e.message; }
  var w = r.acildi === true && p.writable.getWriter();
  if (w) await w.write(new TextEncoder().encode(tur === 1 ? 'ILK' : 'IKINCI'));
  if (tur === 1) {
    // A burst of requests: values of the engine's own made and released in the shell's process.
    await Promise.all(Array.from({length: 3000}, function () { return window.__quorvin.cagir('surum'); }));
    await rapor(r);
    location.reload();
    return;
  }
  await rapor(r);
  // The test has stopped reading: a large write stalls, a version request must not wait for it.
  var bas = performance.now();
  var yazma = w.write(new Uint8Array(4 << 20).fill(0x55)).then(function () { return 'tamam'; },
    function (e) { return e.name + ': ' + e.message; });
  // More writes than the message pool has workers (handle 2: the second open of this run).
  var b64 = btoa(String.fromCharCode.apply(null, new Uint8Array(30000).fill(0x56)));
  for (var i = 0; i < 10; i++) window.__quorvin.cagir('seri.yaz', {k: 2, b64: b64}).catch(function () {});
  await new Promise(function (c) { setTimeout(c, 100); });
  var s0 = performance.now();
  await window.__quorvin.cagir('surum');
  rapor({surumMs: performance.now() - s0});
  rapor({yazma: await yazma, yazmaMs: performance.now() - bas});
});
</script>)js");
    baslat("lunet", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")});
    ASSERT_TRUE(rapor("tur")) << dosyaOku(tmp / "mesaj.txt").value_or("");
    EXPECT_EQ(aygit.oku(3, 10s), "ILK");
    auto ikinci = rapor("surumMs", 20s);
    ASSERT_TRUE(ikinci) << json(raporlar);
    {
        std::lock_guard k(kilit);
        std::vector<json> turlar;
        for (auto& r : raporlar)
            if (r.contains("tur")) turlar.push_back(r);
        EXPECT_EQ(turlar, (std::vector<json>{{{"tur", 1}, {"acildi", true}}, {{"tur", 2}, {"acildi", true}}}));
    }
    EXPECT_LT((*ikinci)["surumMs"].get<double>(), 500) << "a version request waited for the stalled device";
    auto yazma = rapor("yazma", 20s);
    ASSERT_TRUE(yazma);
    EXPECT_EQ((*yazma)["yazma"], "NetworkError: veri gönderilemedi: aygıt yanıt vermiyor");
    EXPECT_GT((*yazma)["yazmaMs"].get<double>(), 900);
    bool sayili = false;
    for (auto& s : gunlukSatirlari(veri))
        sayili = sayili || (s.find("veri gönderilemedi: aygıt yanıt vermiyor (") != std::string::npos &&
                            s.ends_with(" / 4194304 bayt yazıldı)"));
    EXPECT_TRUE(sayili) << "the count written is in the log";
    EXPECT_EQ(aygit.oku(6, 2s).substr(0, 6), "IKINCI");
    // An orderly end from the tray, also under the sanitizers.
    auto servis = sniServisi(program->kimlik());
    ASSERT_FALSE(servis.empty());
    masaustu::dbusCagir(servis, "/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"});
    EXPECT_EQ(bitisBekle(15s), 0);
}

// The console's listening port: the only loopback listener of the program besides PHP's.
int konsolPortu(long long pid, int haric) {
    auto c = masaustu::komut({"ss", "-Hltnp"}).value_or("");
    std::regex r("127\\.0\\.0\\.1:([0-9]+) .*pid=" + std::to_string(pid) + ",");
    for (auto& s : bol(c, '\n')) {
        std::smatch m;
        if (std::regex_search(s, m, r) && std::stoi(m[1]) != haric) return std::stoi(m[1]);
    }
    return 0;
}

Sonuc<HttpYanit> konsolIslemi(const std::string& adres, const std::string& jeton, const std::string& ad,
                              const json& alanlar = json::object()) {
    HttpIstek i;
    i.yontem = "POST";
    i.url = adres + ad;
    i.basliklar = {{"Content-Type", "application/json"}, {"X-Jeton", jeton}};
    i.govde = alanlar.dump();
    i.zamanAsimi = 20s;
    return httpGonder(i);
}

// The local product from its first start: the setup console in the embedded window, then the
// application in it, the watchdog, and the close that ends everything.
TEST_F(PencereUctanTest, YerelUrunKurulumdanUygulamaPenceresine) {
    auto php = yolundaBul("php");
    if (php.empty()) GTEST_SKIP() << "no php on PATH";
    // The token travels only in the window's address (its fragment): the program's test hook
    // writes that address down.
    const std::string adresKaydi = tmp / "konsol.txt";
    baslat("nakro", {"QUORVIN_UYGULAMA=" + kaynakYolu("uygulama"), "QUORVIN_TEST_KONSOL=" + adresKaydi});
    int port = 0;
    ASSERT_TRUE(bekleKadar([&] { return (port = konsolPortu(program->kimlik(), 0)) != 0; }, 15s));
    auto w = pencere("^NAKRO$");
    ASSERT_FALSE(w.empty()) << "the console in the shell's own window";
    std::string adres = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::smatch m;
    std::string kayit = dosyaOku(adresKaydi).value_or("");
    ASSERT_TRUE(std::regex_search(kayit, m, std::regex("^" + adres + "#([A-Za-z0-9_-]{24})\n"))) << kayit;
    std::string jeton = m[1];
    HttpIstek gi;
    gi.url = adres;
    auto sayfaYaniti = httpGonder(gi);
    ASSERT_TRUE(sayfaYaniti);
    EXPECT_EQ(sayfaYaniti->govde.find(jeton), std::string::npos) << "the page carries no token";
    auto k = konsolIslemi(adres, jeton, "firma-kur",
                          {{"firma", "Köşe Bakkal"},
                           {"ad", "Ayşe Yılmaz"},
                           {"telefon", "0212 000 00 00"},
                           {"eposta", "ayse@example.com"},
                           {"parola", "çok-gizli-parola"}});
    ASSERT_TRUE(k && k->govde.find("\"ok\":true") != std::string::npos) << (k ? k->govde : k.error().metin);
    konsolIslemi(adres, jeton, "baslat");

    // The console's window goes; the application's comes, on the PHP server.
    std::string uygulama;
    constexpr std::string_view onEk = "uygulama açıldı ";
    ASSERT_TRUE(bekleKadar(
        [&] {
            for (auto& s : gunlukSatirlari(veri))
                if (auto n = s.find(onEk); n != std::string::npos) uygulama = s.substr(n + onEk.size());
            return !uygulama.empty();
        },
        20s));
    ASSERT_TRUE(
        bekleKadar([&] { return gunlukSatirlari(veri).size() >= 2 && !masaustu::pencereler("^NAKRO$").empty(); }, 15s));
    auto w2 = pencere("^NAKRO$");
    EXPECT_NE(w2, w) << "a new window for the application";
    auto girisVar = [&] {
        HttpIstek i;
        i.url = uygulama;
        i.zamanAsimi = 5s;
        auto y = httpGonder(i);
        return y && y->govde.find("Köşe Bakkal") != std::string::npos;
    };
    EXPECT_TRUE(bekleKadar(girisVar, 10s));
    // The window shows while its engine starts: the log line comes once it is ready.
    int acilis = 0;
    bekleKadar(
        [&] {
            acilis = 0;
            for (auto& s : gunlukSatirlari(veri))
                if (s.ends_with("yerleşik pencere açıldı (WebKitGTK)")) ++acilis;
            return acilis >= 2;
        },
        10s);
    EXPECT_EQ(acilis, 2) << "console and application, both in the embedded window";

    // The watchdog brings a killed server back.
    auto php1 = torunSurecler(program->kimlik(), "php");
    ASSERT_EQ(php1.size(), 1u);
    ::kill(static_cast<pid_t>(php1[0]), SIGKILL);
    EXPECT_TRUE(bekleKadar([&] { return gunlukteVar("yerel sunucu yeniden başlatılıyor"); }, 5s));
    EXPECT_TRUE(bekleKadar(girisVar, 10s));

    // The close box of a product without the tray ends the window, the server and the program.
    masaustu::kapatKutusu(w2);
    EXPECT_EQ(bitisBekle(15s), 0);
    EXPECT_TRUE(gunlukteVar("pencere kapatıldı"));
    EXPECT_TRUE(torunSurecler(surecKimligim(), "php").empty());
    EXPECT_EQ(dosyaOku(tmp / "mesaj.txt").value_or(""), "");
}

// A local product whose PHP server stays down through the watchdog's restarts: the shell's
// offline page takes the engine's error page's place, and the application comes back by the
// page's own retry once a restart succeeds.
TEST_F(PencereUctanTest, YerelSunucuUzunSureKapalidaBaglantiSayfasiSonraUygulama) {
    auto php = yolundaBul("php");
    if (php.empty()) GTEST_SKIP() << "no php on PATH";
    // The real PHP behind a gate: while the gate file exists a start fails at once, as a PHP
    // that cannot come up does.
    const std::string kapi = tmp / "php-kapali";
    klasorOlustur(yolBirlestir(veri, "php"), 0700);
    std::ofstream(veri + "/php/php") << "#!/bin/sh\n[ -e '" << kapi << "' ] && exit 1\nexec '" << php << "' \"$@\"\n";
    std::filesystem::permissions(veri + "/php/php", std::filesystem::perms::owner_all);
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri, "config.php"), "<?php return [];"));
    // An application that reloads itself each second, as a till's screen polling its orders does.
    klasorOlustur(tmp / "uygulama", 0700);
    std::ofstream(tmp / "uygulama/dovel-router.php")
        << "<?php header('Content-Type: text/html; charset=utf-8'); ?><!doctype html><title>Kasa</title><script>"
        << "fetch('" << sunucu.adres("/rapor")
        << "',{method:'POST',mode:'no-cors',body:JSON.stringify({yuklendi:location.href})});"
        << "setTimeout(function(){location.reload()},1000);</script>";
    baslat("nakro", {"QUORVIN_UYGULAMA=" + tmp / "uygulama"});
    ASSERT_TRUE(rapor("yuklendi")) << "the application first";
    std::string adres = rapor("yuklendi")->at("yuklendi");

    std::ofstream(kapi) << "";
    auto php1 = torunSurecler(program->kimlik(), "php");
    ASSERT_EQ(php1.size(), 1u);
    ::kill(static_cast<pid_t>(php1[0]), SIGKILL);
    auto yenidenBaslatma = [&] {
        int n = 0;
        for (auto& s : gunlukSatirlari(veri)) n += s.ends_with("yerel sunucu yeniden başlatılıyor");
        return n;
    };
    ASSERT_TRUE(bekleKadar([&] { return yenidenBaslatma() >= 2; }, 10s)) << "the watchdog keeps trying";
    EXPECT_TRUE(bekleKadar(
        [&] { return gunlukteVar("uygulama adresine ulaşılamadı, bağlantı sayfası gösteriliyor (5 sn)"); }, 5s));
    {
        std::lock_guard k(kilit);
        raporlar.clear();
    }
    dosyaSil(kapi);
    // The next restart (2 s) and the page's countdown then (at most 10 s by now) bring it back.
    auto r = rapor("yuklendi", 20s);
    ASSERT_TRUE(r) << "the application did not come back";
    EXPECT_EQ(r->at("yuklendi"), adres);
    EXPECT_TRUE(program->calisiyorMu());
    EXPECT_EQ(dosyaOku(tmp / "mesaj.txt").value_or(""), "");
}

// A page process killed from outside is replaced once by a reload; killed again within the
// minute it ends the window as an abnormal end; after two such runs in a row the next start
// opens the browser.
TEST_F(PencereUctanTest, SayfaSureciOlenPencereIkinciSeferdeTarayiciyaDoner) {
    TarayiciVekili tarayici;
    // The bridge sends the product's public front page on to its start page.
    sayfa("/", std::string("<!doctype html><title>Kasa</title>") + raporBetigi);
    sayfa("/giris", std::string("<!doctype html><title>Kasa</title>") + raporBetigi);
    for (int tur = 1; tur <= 2; ++tur) {
        SCOPED_TRACE("tur " + std::to_string(tur));
        {
            std::lock_guard k(kilit);
            raporlar.clear();
        }
        baslat("ravik", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")});
        ASSERT_TRUE(rapor("urun"));
        auto oldur = [&] {
            auto sayfaSurecleri = torunSurecler(program->kimlik(), "WebKitWebProces");
            ASSERT_EQ(sayfaSurecleri.size(), 1u);
            {
                std::lock_guard k(kilit);
                raporlar.clear();
            }
            ::kill(static_cast<pid_t>(sayfaSurecleri[0]), SIGKILL);
        };
        oldur();
        ASSERT_TRUE(rapor("urun")) << "the application reloaded in a new page process";
        oldur();
        EXPECT_EQ(bitisBekle(10s), 0);
        EXPECT_TRUE(varMi(yolBirlestir(veri, "yerlesik.calisiyor")));
        EXPECT_NE(dosyaOku(tmp / "mesaj.txt").value_or("").find("Uygulama penceresi beklenmedik biçimde kapandı."),
                  std::string::npos);
        EXPECT_TRUE(tarayici.argumanlar().empty());
    }
    baslat("ravik", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")});
    EXPECT_TRUE(bekleKadar([&] { return !tarayici.argumanlar().empty(); }, 10s)) << "the browser this time";
    EXPECT_TRUE(varMi(yolBirlestir(veri, "yerlesik.kapali")));
    EXPECT_EQ(tarayici.argumanlar().at(0), "--app=" + sunucu.adres("/"));
}

// A copy of the program without the page module beside it (a package that lost it): no window
// that the page could not reach, the browser instead, and the log says why.
TEST_F(PencereUctanTest, SayfaEklentisiOlmayanProgramTarayiciyaDoner) {
    TarayiciVekili tarayici;
    sayfa("/", "<!doctype html><title>Kasa</title>");
    klasorOlustur(tmp / "kopya", 0700);
    const std::string kopya = tmp / "kopya/ravik";
    std::filesystem::copy_file(urunYolu("ravik"), kopya);
    auto a = ayari("ravik", {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")});
    a.program = kopya;
    auto s = surecBaslat(a);
    ASSERT_TRUE(s) << s.error().metin;
    program = std::move(*s);
    ASSERT_TRUE(bekleKadar([&] { return !tarayici.argumanlar().empty(); }, 15s)) << "the browser";
    EXPECT_EQ(tarayici.argumanlar().at(0), "--app=" + sunucu.adres("/"));
    EXPECT_TRUE(gunlukteVar("yerleşik pencere kurulamadı (motor): sayfa eklentisi yok: " +
                            tmp / "kopya/sayfa-eklentisi/quorvin-sayfa.so"));
}

// The service console opened while the application's window runs is another process of the same
// product on the same data folder: it must leave the application's crash markers alone, so that a
// later kill of the application counts once, and only once.
TEST_F(PencereUctanTest, KonsolUygulamaninCokmeIsaretlerineDokunmaz) {
    sayfa("/", std::string("<!doctype html><title>Kasa</title>") + raporBetigi);
    sayfa("/giris", std::string("<!doctype html><title>Kasa</title>") + raporBetigi);
    std::vector<std::string> ortam = {"QUORVIN_BULUT_ADRES=" + sunucu.adres("/")};
    baslat("ravik", ortam);
    ASSERT_TRUE(rapor("urun"));
    const std::string calisiyor = yolBirlestir(veri, "yerlesik.calisiyor");
    ASSERT_TRUE(varMi(calisiyor));
    auto acilislar = [&] {
        int n = 0;
        for (auto& s : gunlukSatirlari(veri)) n += s.ends_with("yerleşik pencere açıldı (WebKitGTK)");
        return n;
    };
    ASSERT_EQ(acilislar(), 1);

    auto konsolSureci = surecBaslat(ayari("ravik", ortam, {"--servis"}));
    ASSERT_TRUE(konsolSureci) << konsolSureci.error().metin;
    auto& konsol = *konsolSureci;
    struct Bitir {
        Surec& s;
        ~Bitir() {
            if (s.calisiyorMu()) s.oldur();
            s.bekle();
        }
    } bitir{*konsol};
    ASSERT_TRUE(bekleKadar([&] { return acilislar() == 2 || !konsol->calisiyorMu(); }, 20s))
        << "the console in its own embedded window, both running at once";
    ASSERT_TRUE(program->calisiyorMu());
    EXPECT_TRUE(varMi(calisiyor));
    EXPECT_FALSE(varMi(yolBirlestir(veri, "yerlesik.cokme")));
    EXPECT_FALSE(gunlukteVar("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)"));

    // The application is killed while the console stays open, then the console as well.
    for (Surec* p : {program.get(), konsol.get()}) {
        auto kalanlar = torunSurecler(p->kimlik());
        p->oldur();
        for (auto t : kalanlar) ::kill(static_cast<pid_t>(t), SIGKILL);
        p->bekle();
    }
    EXPECT_TRUE(varMi(calisiyor)) << "the console's end leaves the application's marker";

    {
        std::lock_guard k(kilit);
        raporlar.clear();
    }
    baslat("ravik", ortam);
    ASSERT_TRUE(rapor("urun")) << "one crash: the embedded window again";
    EXPECT_TRUE(gunlukteVar("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)"));
    EXPECT_EQ(dosyaOku(yolBirlestir(veri, "yerlesik.cokme")).value_or(""), "1");
    EXPECT_FALSE(varMi(yolBirlestir(veri, "yerlesik.kapali")));
}

}  // namespace
