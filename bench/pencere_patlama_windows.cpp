// The page bridge's burst in the Windows window, under Wine with the stand-in loader: N "surum"
// requests posted as web messages at once, through the real window procedure, UI queue, bridge
// pool and page-script runner, until every reply has reached ExecuteScript. Reference in the same
// run: the same window and stand-in with a bridge that answers on the UI thread at once (the
// cost of the message loop and the runner alone).
//   pencere_patlama [requests, default 10000] [runs, default 5]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bridge/kopru.hpp"
#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "gorev_sonu.hpp"
#include "window/pencere.hpp"
#include "window/yerlesik.hpp"

const char* urunKodu = "ravik";

namespace {

using Saat = std::chrono::steady_clock;

struct Vekil {
    void (*sifirla)() = nullptr;
    int (*olay)(const char*, const char*, const char*) = nullptr;
    void (*sayac)(int*, int*) = nullptr;
    void (*kayitsiz)(int) = nullptr;
    int (*kayit)(char*, int) = nullptr;
};

template <class F>
F islev(HMODULE m, const char* ad) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, ad)));
}

Vekil vekilYukle(const std::string& klasor) {
    Vekil v;
    auto g = w(yolBirlestir(klasor, "WebView2Loader.dll"));
    HMODULE m = LoadLibraryW(reinterpret_cast<LPCWSTR>(g.ptr()));
    if (!m) return v;
    v.sifirla = islev<void (*)()>(m, "vekilSifirla");
    v.olay = islev<int (*)(const char*, const char*, const char*)>(m, "vekilOlay");
    v.sayac = islev<void (*)(int*, int*)>(m, "vekilSayac");
    v.kayitsiz = islev<void (*)(int)>(m, "vekilKayitsiz");
    v.kayit = islev<int (*)(char*, int)>(m, "vekilKayit");
    return v;
}

bool gezindi(const Vekil& v) {
    int n = v.kayit(nullptr, 0);
    std::string s(n + 1, '\0');
    v.kayit(s.data(), n + 1);
    return s.find("tarayici.Navigate") != std::string::npos;
}

struct Olcum {
    double ms = 0;
    int yurutme = 0, alim = 0;
};

// One window: waits for its navigation, posts the burst, waits for every reply, closes it.
Olcum birTur(const Vekil& v, int adet, const std::string& adres) {
    v.sifirla();
    v.kayitsiz(1);
    Olcum s;
    std::thread t([&] {
        auto son = Saat::now() + std::chrono::seconds(20);
        while (!gezindi(v) && Saat::now() < son) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto bas = Saat::now();
        for (int i = 1; i <= adet; ++i)
            v.olay("ileti", adres.c_str(), (R"({"t":"surum","n":)" + std::to_string(i) + "}").c_str());
        son = Saat::now() + std::chrono::seconds(120);
        while (Saat::now() < son) {
            v.sayac(&s.yurutme, &s.alim);
            if (s.alim >= adet) break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        s.ms = std::chrono::duration<double, std::milli>(Saat::now() - bas).count();
        pencereKapat();
    });
    PencereAyar a;
    a.Adres = adres;
    a.Profil = "uygulama";
    a.Baslik = "Patlama";
    yerlesikCalistir(a, yerlesikAyariVarsayilan());
    t.join();
    return s;
}

void yaz(const char* ad, std::vector<Olcum> l, int adet) {
    std::sort(l.begin(), l.end(), [](const Olcum& a, const Olcum& b) { return a.ms < b.ms; });
    const Olcum& m = l[l.size() / 2];
    std::printf("%-34s median %8.1f ms (%.1f-%.1f)  %7.0f replies/s  ExecuteScript calls %d, replies %d/%d\n", ad, m.ms,
                l.front().ms, l.back().ms, adet / (m.ms / 1000.0), m.yurutme, m.alim, adet);
}

}  // namespace

int main(int argc, char** argv) {
    GorevSonu gorevSonu;
    int adet = argc > 1 ? std::atoi(argv[1]) : 10000;
    int tur = argc > 2 ? std::atoi(argv[2]) : 5;
    if (klasorleriHazirla()) return 2;
    std::string vekilKlasoru = yolBirlestir(programKlasoru, "webview2_vekil");
    programKlasoru = vekilKlasoru;
    Vekil v = vekilYukle(vekilKlasoru);
    if (!v.sayac || !v.kayitsiz) {
        std::fprintf(stderr, "stand-in loader missing in %s\n", vekilKlasoru.c_str());
        return 2;
    }
    const std::string adres = "http://127.0.0.1:9/giris";

    std::vector<Olcum> kabuk, referans;
    for (int i = 0; i < tur; ++i) {
        // Alternated, so that a busy moment of the machine falls on both.
        sayfaBaglantisiKur({
            .betik = kopruBetigiUret,
            .ileti =
                [](const std::string& ileti, const std::string& kaynak, const PencereAyar& ayar,
                   std::function<void()> t,
                   std::function<void()> k) { sayfaIletisi(ileti, kaynak, ayar.Adres, std::move(t), std::move(k)); },
            .belgeDegisti = sayfaBelgesiDegisti,
            .bitti = seriHepsiniKapat,
            .gonder = sayfayaGonder,
            .bildirim = {},
            .okunmamis = {},
            .disAc = {},
            .betikCalistir = betikCalistirVarsa,
            .iletiGonder = iletiGonderVarsa,
            .kip = sayfaKipi,
        });
        kabuk.push_back(birTur(v, adet, adres));
        SayfaBaglantisi dogrudan;
        dogrudan.ileti = [](const std::string& ileti, const std::string&, const PencereAyar&, std::function<void()>,
                            std::function<void()>) { iletiGonderVarsa(ileti); };
        sayfaBaglantisiKur(std::move(dogrudan));
        referans.push_back(birTur(v, adet, adres));
    }
    std::printf("burst of %d requests at once, %d runs each (Windows window, stand-in loader, Wine):\n", adet, tur);
    yaz("shell (window + bridge pool)", kabuk, adet);
    yaz("reference (answer on the UI thread)", referans, adet);
    std::sort(kabuk.begin(), kabuk.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    std::sort(referans.begin(), referans.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    std::printf("ratio shell/reference (medians): %.2f\n",
                kabuk[kabuk.size() / 2].ms / referans[referans.size() / 2].ms);
    for (auto& s : kabuk)
        if (s.alim < adet) return 1;
    return 0;
}
