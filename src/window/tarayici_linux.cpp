#include <memory>
#include <thread>

#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "window/tarayici.hpp"

std::string tarayiciBul() {
    // Edge, then Chrome, then Chromium, as found on PATH.
    for (const char* ad : {"microsoft-edge", "microsoft-edge-stable", "google-chrome", "google-chrome-stable",
                           "chromium", "chromium-stable", "chromium-browser", "chromium-browser-stable"}) {
        auto yol = yolundaBul(ad);
        if (!yol.empty()) return yol;
    }
    return {};
}

std::vector<std::string> tarayiciEkArgumanlari() {
    // Chromium refuses to start as root with its sandbox; users are never root.
    if (yoneticiMi()) return {"--no-sandbox", "--test-type"};
    return {};
}

void disAc(const std::string& adres) {
    SurecAyar s;
    s.program = "xdg-open";
    s.argumanlar = {adres};
    auto p = surecBaslat(s);
    if (p) {
        // Reap it in the background; its result is not used.
        std::shared_ptr<Surec> sp(std::move(*p));
        std::thread([sp] { sp->bekle(); }).detach();
    }
}
