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
    // Its result is not used: the process object, once gone, has the child reaped by a task.
    (void)surecBaslat(s);
}
