#pragma once
// The window layer's entry points used by the drivers, the console and the start-up.
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/gorev.hpp"
#include "core/hata.hpp"
#include "core/pencere_ayar.hpp"
#include "core/sayfa.hpp"

struct YerlesikAyari;
// Shows the window and blocks until it closes; an error when it cannot be shown. The embedded
// window's settings are the real ones unless a test gives its own.
HataVar uygulamaPenceresi(const PencereAyar& ayar);
HataVar uygulamaPenceresi(const PencereAyar& ayar, const YerlesikAyari& ic);
// Closes the open application window from any task; uygulamaPenceresi then returns.
void pencereKapat();
// Whether the last window ended because pencereKapat asked for it (a normal end).
bool pencereKapatildiMi();
// Brings the open embedded window to the front; nothing when none is open.
void pencereOne();

// What the embedded window needs of the page bridge. The bridge is a room beside this one, so the
// program wires it once at start; with nothing wired (tests of the window alone) no script is
// injected and page messages go nowhere.
struct SayfaBaglantisi {
    // The bridge script added at document start of every page.
    std::function<std::string()> betik;
    // One web message: its text, the address of the document that posted it, the window's settings,
    // and this window's full-screen toggle and close action. Called on the UI thread: it must hand
    // the work to a background task and return at once.
    std::function<void(const std::string& ileti, const std::string& kaynak, const PencereAyar& ayar,
                       std::function<void()> tamEkranDegistir, std::function<void()> kapat)>
        ileti;
    // Called on the UI thread when a top-level navigation of the application view commits a new
    // document: what the previous document held (its ports, its pending answers) must not reach it.
    std::function<void()> belgeDegisti;
    // Called once when an embedded window ends, after the page-script runner has been cleared.
    std::function<void()> bitti;
    // Sends an event object to the page (the bridge's sayfayaGonder); from any thread.
    std::function<void(const nlohmann::json& nesne)> gonder;
};
void sayfaBaglantisiKur(SayfaBaglantisi baglanti);
const SayfaBaglantisi& sayfaBaglantisi();

// A desktop notification (Windows: a tray balloon) and the unread count; safe from any thread,
// nothing when no embedded window is open.
void bildirimGoster(const std::string& baslik, const std::string& govde);
void okunmamisGoster(int sayi);

// The application window's class name (Windows; a second start finds the window by it).
inline constexpr std::u16string_view pencereSinifi = u"QuorvinUygulama";

// A request that the application window close so that the program ends (room for one).
extern Kuyruk<Bos> cikisIstegi;
