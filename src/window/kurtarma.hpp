#pragma once
// What keeps a till usable when the application cannot be reached or its page process dies:
// the shell's own offline page with its automatic retry, and the reload after a dead page
// process. Portable rules; each engine reports its events and does what they return.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/urun.hpp"

// How a top-level navigation of the application view ended, in the engine's words mapped:
// a cancelled one (replaced by another, turned into a download) is not a failure.
enum class GezinmeSonucu { tamam, iptal, hata };

// Seconds before the automatic retry number `deneme` (0 first): 5, 10, 20, then 30 for good.
int yenidenDenemeSaniyesi(int deneme);

// The shell's own page for an address it could not reach: Turkish, in the product's name and
// colours, with what the shop can check, "Yeniden dene" and a countdown of `saniye` after which
// the page itself goes back to `adres`. No bridge belongs on it.
std::string cevrimdisiSayfasi(const Urun& u, std::string_view adres, int saniye);

// What an engine shows after a failed navigation: the page, and the address it stands for (a
// reload of the page goes there).
struct CevrimdisiGosterim {
    std::string html;
    std::string adres;
    int saniye = 0;
};

// One per window, UI thread: follows the top-level navigations and the page process.
class SayfaKurtarici {
public:
    using Saat = std::chrono::steady_clock;

    explicit SayfaKurtarici(std::string uygulamaAdresi)
        : uygulama(uygulamaAdresi), sonAdres(std::move(uygulamaAdresi)) {}

    // A top-level navigation to `adres` ended (the engine may report one twice). The page to
    // show, or none. The engine's completion of the shell's own page is reported like any other.
    std::optional<CevrimdisiGosterim> gezinmeBitti(GezinmeSonucu sonuc, const std::string& adres);
    // The shell's page is on its way or shown: nothing in the view is the application.
    bool kendiSayfasinda() const { return hal != Hal::uygulama; }
    // The shell's page has loaded (a navigation from it now is the retry).
    bool sayfaGosterildi() const { return hal == Hal::sayfada; }
    // Retries made since the application was last shown.
    int deneme() const { return denemeSayisi; }

    // The page's process ended at `simdi`: true to reload the application once (logged), false
    // when it is the second end within 60 seconds and the window must end.
    bool surecKapandi(Saat::time_point simdi);
    // What a reload shows while the shell's page is up: the page again with its current wait (a
    // reload of the engine's own would give an empty document), or none in the application.
    std::optional<CevrimdisiGosterim> sayfayiYenile();

private:
    enum class Hal { uygulama, sayfaYukleniyor, sayfada };
    Hal hal = Hal::uygulama;
    int denemeSayisi = 0;
    std::string uygulama;  // the address the window was opened with
    std::string sonAdres;  // the application's address the retry goes to
    std::optional<Saat::time_point> sonKapanma;
};

// The page process's end within this time of the previous one ends the window.
inline constexpr std::chrono::seconds surecKapanmaAraligi{60};
