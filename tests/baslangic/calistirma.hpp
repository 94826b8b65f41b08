#pragma once
// Starting the real product executables with a data folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "ortak/yardimci.hpp"

struct Calisma {
    int cikisKodu = -1;
    std::string cikti;
};

// The inherited environment with the given "K=V" entries set and the named variables removed.
inline std::vector<std::string> urunOrtami(const std::vector<std::string>& ekler,
                                           const std::vector<std::string>& silinen = {}) {
    std::vector<std::string> taban;
    // Under Wine the display stays: a product started without one could be the process that
    // brings up the session's desktop, and that desktop (no display, 1024x768) would then be
    // every later test window's.
    const bool ekransiz = calistirilabilirEki().empty();
    for (const auto& e : ortamListesi()) {
        auto ad = e.substr(0, e.find('='));
        // No display of the test runner: a test of the embedded window gives its own.
        if (ekransiz && (ad == "DISPLAY" || ad == "WAYLAND_DISPLAY")) continue;
        if (std::find(silinen.begin(), silinen.end(), ad) == silinen.end()) taban.push_back(e);
    }
    // The maker's API is never reached from a test: a closed loopback port stands for it.
    return ortamBirlestir(ortamBirlestir(taban, {"QUORVIN_SUNUCU=http://127.0.0.1:9"}), ekler);
}

// An environment in which no browser is found, so that a console opened by "--servis" fails at
// once to show its window instead of starting one.
inline std::vector<std::string> tarayicisizOrtam(const GeciciKlasor& tmp) {
    klasorOlustur(tmp / "bos-yol", 0700);
    // Windows looks under the program folders; Linux on the search path.
    if (!calistirilabilirEki().empty())
        return {"ProgramFiles(x86)=" + tmp / "bos-yol", "ProgramFiles=" + tmp / "bos-yol"};
    return {"PATH=" + tmp / "bos-yol"};
}

inline SurecAyar urunAyari(std::string_view kod, std::vector<std::string> argumanlar, std::vector<std::string> ortam) {
    SurecAyar a;
    a.program = urunYolu(kod);
    a.argumanlar = std::move(argumanlar);
    a.ortam = std::move(ortam);
    a.ciktiYakala = true;
    return a;
}

inline Calisma urunCalistir(std::string_view kod, std::vector<std::string> argumanlar, std::vector<std::string> ortam) {
    auto s = komutCalistir(urunAyari(kod, std::move(argumanlar), std::move(ortam)));
    if (!s) {
        ADD_FAILURE() << "başlatılamadı: " << urunYolu(kod) << ": " << s.error().mesaj();
        return {};
    }
    return {s->cikisKodu, s->cikti};
}

// Names of the entries of a folder, sorted.
inline std::vector<std::string> girdiler(const std::string& klasor) {
    std::vector<std::string> o;
    for (const auto& yol : desenBul(klasor, "*")) o.push_back(dosyaAdi(yol));
    return o;
}

// The lines of every log file of a data folder, oldest file first.
inline std::vector<std::string> gunlukSatirlari(const std::string& veri) {
    std::vector<std::string> o;
    for (const auto& yol : desenBul(yolBirlestir(veri, "gunluk"), "*.log")) {
        auto m = dosyaOku(yol);
        if (!m) continue;
        auto satirlar = bol(*m, '\n');
        if (!satirlar.empty() && satirlar.back().empty()) satirlar.pop_back();
        o.insert(o.end(), satirlar.begin(), satirlar.end());
    }
    return o;
}
