#include <mutex>
#include <regex>
#include <thread>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "ortak/masaustu_ortami.hpp"
#include "ortak/yardimci.hpp"

using namespace std::chrono_literals;

namespace masaustu {
namespace {

struct Ortam {
    GeciciKlasor klasor;
    std::vector<std::unique_ptr<Surec>> surecler;
    std::string kayit = klasor / "kayit.jsonl";
    Hazirlik durum = Hazirlik::bozuk;
    std::string neden;

    ~Ortam() {
        for (auto it = surecler.rbegin(); it != surecler.rend(); ++it) {
            (*it)->oldur();
            (*it)->bekle();
        }
    }

    // Each helper dies with this process even when the test crashes (setpriv --pdeathsig).
    Surec* baslat(std::vector<std::string> argumanlar, bool ciktiYakala = false) {
        SurecAyar a;
        a.program = "setpriv";
        a.argumanlar = {"--pdeathsig", "KILL", "--"};
        a.argumanlar.insert(a.argumanlar.end(), argumanlar.begin(), argumanlar.end());
        a.ciktiYakala = ciktiYakala;
        a.hataYakala = true;  // kept for the reason of a failed set-up
        auto s = surecBaslat(a);
        if (!s) return nullptr;
        surecler.push_back(std::move(*s));
        return surecler.back().get();
    }

    // A loaded two-core machine can take seconds to start a display or a bus: 30 s for each
    // step, by the clock (a count of polls stretches with the load).
    static constexpr auto sinir = 30s;

    // The first line a helper prints (display number, bus address).
    static std::string ilkSatir(Surec* s) {
        auto son = std::chrono::steady_clock::now() + sinir;
        while (std::chrono::steady_clock::now() < son) {
            auto c = s->cikti();
            if (auto n = c.find('\n'); n != std::string::npos) return c.substr(0, n);
            if (!s->calisiyorMu()) break;
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }

    // Why a helper that should still run is gone, for the reason of a failed set-up.
    static std::string bitisi(const char* ad, Surec* s) {
        if (!s) return std::string(ad) + " başlatılamadı";
        if (s->calisiyorMu()) return {};
        auto h = s->bekle();
        return std::string(ad) + " bitti (" + (h ? h->metin : "çıkış 0") + ") " + s->hataCikti();
    }

    Hazirlik kur() {
        for (const char* p : {"Xvfb", "openbox", "dbus-daemon", "xdotool", "xprop", "gdbus", "setpriv", "wmctrl"})
            if (yolundaBul(p).empty()) {
                neden = std::string(p) + " yok";
                return Hazirlik::eksik;
            }
        // A display number from the process id, not -displayfd's search from 0: desktops of
        // tests started side by side raced there for the same free number (one server took over
        // the other's socket, and a window manager found no display). A number another server
        // holds makes Xvfb end at once; the next range is then tried.
        std::string no;
        Surec* x = nullptr;
        for (long long aralik = 0; aralik < 3 && no.empty(); ++aralik) {
            auto aday = std::to_string(1000 + surecKimligim() % 19000 + aralik * 19000);
            // -noreset: without it the server resets when its last client leaves (a readiness
            // probe, say), and a client that connects meanwhile finds no display.
            x = baslat(
                {"Xvfb", ":" + aday, "-displayfd", "1", "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                true);
            no = x ? ilkSatir(x) : "";
        }
        if (no.empty()) {
            neden = "Xvfb başlamadı " + bitisi("Xvfb", x);
            return Hazirlik::bozuk;
        }
        ortamAyarla("DISPLAY", ":" + no);
        // The window manager starts once the server answers a client.
        auto acilis = std::chrono::steady_clock::now() + sinir;
        while (!komut({"xprop", "-root", "-len", "0", "_NET_SUPPORTED"}) && std::chrono::steady_clock::now() < acilis)
            std::this_thread::sleep_for(10ms);
        auto* d = baslat({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, true);
        std::string adres = d ? ilkSatir(d) : "";
        if (adres.empty()) {
            neden = "dbus-daemon başlamadı " + bitisi("dbus-daemon", d);
            return Hazirlik::bozuk;
        }
        ortamAyarla("DBUS_SESSION_BUS_ADDRESS", adres);
        // The window manager keeps its log and settings under the user's cache and settings
        // folders: each desktop gets folders of its own, so that desktops of tests run side by
        // side do not share them, and the log tells why this one failed.
        auto onbellek = klasor / "onbellek";
        auto* wm = baslat(
            {"env", "XDG_CACHE_HOME=" + onbellek, "XDG_CONFIG_HOME=" + klasor / "ayar", "openbox", "--sm-disable"});
        auto* vekil = baslat({fiksturYolu("masaustu_vekil"), kayit});
        // Both ready: the window manager owns the screen and the stand-in has its names.
        auto son = std::chrono::steady_clock::now() + sinir;
        std::string giden;
        while (std::chrono::steady_clock::now() < son) {
            auto w = komut({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            bool hazir = dosyaOku(kayit).value_or("").find("hazir") != std::string::npos;
            if (w && w->find("window id") != std::string::npos && hazir) return Hazirlik::hazir;
            giden = bitisi("openbox", wm) + bitisi("masaustu_vekil", vekil);
            if (!giden.empty()) break;
            std::this_thread::sleep_for(10ms);
        }
        neden = "pencere yöneticisi ya da masaüstü vekili hazır olmadı " + giden +
                dosyaOku(yolBirlestir(onbellek, "openbox/openbox.log")).value_or("") + " DISPLAY=:" + no +
                " Xvfb: " + (x->calisiyorMu() ? "çalışıyor " + x->hataCikti() : bitisi("Xvfb", x));
        return Hazirlik::bozuk;
    }
};

Ortam& ortam() {
    static Ortam o;
    return o;
}

}  // namespace

Hazirlik hazirla(std::string* neden) {
    static std::once_flag bir;
    std::call_once(bir, [] { ortam().durum = ortam().kur(); });
    if (neden) *neden = ortam().neden;
    return ortam().durum;
}

std::vector<nlohmann::json> kayitlar() {
    std::vector<nlohmann::json> o;
    for (auto& s : bol(dosyaOku(ortam().kayit).value_or(""), '\n')) {
        if (s.empty()) continue;
        auto j = nlohmann::json::parse(s, nullptr, false);
        if (!j.is_discarded()) o.push_back(j);
    }
    return o;
}

std::vector<nlohmann::json> bildirimler() {
    std::vector<nlohmann::json> o;
    for (auto& k : kayitlar())
        if (k["cagri"] == "Notify") o.push_back(k);
    return o;
}

Sonuc<std::string> komut(const std::vector<std::string>& argumanlar) {
    SurecAyar a;
    a.program = argumanlar.at(0);
    a.argumanlar.assign(argumanlar.begin() + 1, argumanlar.end());
    a.ciktiYakala = true;
    a.hataYakala = true;
    auto s = komutCalistir(a);
    if (!s) return std::unexpected(s.error());
    if (s->cikisKodu != 0)
        return hataDon(argumanlar[0] + ": çıkış " + std::to_string(s->cikisKodu) + ": " + s->hataCikti);
    return s->cikti;
}

Sonuc<std::string> dbusCagir(const std::string& hedef, const std::string& yol, const std::string& yontem,
                             const std::vector<std::string>& argumanlar) {
    std::vector<std::string> a = {"gdbus",         "call", "--session", "--dest", hedef,
                                  "--object-path", yol,    "--method",  yontem};
    a.insert(a.end(), argumanlar.begin(), argumanlar.end());
    return komut(a);
}

std::vector<std::string> pencereler(const std::string& baslik, bool yalnizGorunen) {
    std::vector<std::string> a = {"xdotool", "search"};
    if (yalnizGorunen) a.push_back("--onlyvisible");
    a.insert(a.end(), {"--name", baslik});
    std::vector<std::string> o;
    for (auto& s : bol(komut(a).value_or(""), '\n'))
        if (!s.empty()) o.push_back(s);
    return o;
}

std::string pencereDurumu(const std::string& kimlik) {
    return komut({"xprop", "-id", kimlik, "_NET_WM_STATE"}).value_or("");
}

void kapatKutusu(const std::string& kimlik) { komut({"wmctrl", "-i", "-c", kimlik}); }

std::vector<int> pencereGeometrisi(const std::string& kimlik) {
    // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
    auto c = komut({"xdotool", "getwindowgeometry", "--shell", kimlik}).value_or("");
    std::vector<int> o;
    for (const char* ad : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
        std::smatch m;
        std::regex r(std::string("(^|\n)") + ad + "(-?[0-9]+)");
        o.push_back(std::regex_search(c, m, r) ? std::stoi(m[2]) : -1);
    }
    return o;
}

std::pair<int, int> ekranBoyutu() {
    auto c = komut({"xdotool", "getdisplaygeometry"}).value_or("0 0");
    auto p = bol(c, ' ');
    return {std::stoi(p.at(0)), std::stoi(p.size() > 1 ? p[1] : "0")};
}

}  // namespace masaustu
