#pragma once
// What the window, the page bridge and the drivers share about the page shown in the embedded
// window. It lives in core because those rooms sit beside each other and none may link another.
#include <atomic>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "core/pencere_ayar.hpp"

// The window-bridge contract: one record that the program fills once at start (odalariBagla) and
// hands down to both rooms. The window calls what the bridge filled in, the bridge calls what the
// window filled in; an empty member does nothing (tests of one room alone). The open window
// publishes its page-script runner and full-screen state below.
struct SayfaBaglantisi {
    // ---- the bridge's, called by the window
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

    // ---- the window's and the system's, called by the bridge (from any thread)
    std::function<void(const std::string& baslik, const std::string& govde)> bildirim;
    std::function<void(int sayi)> okunmamis;
    std::function<void(const std::string& adres)> disAc;
};
// Set at start, before any window or page message; read from any thread afterwards. The record
// is never destroyed, so a task still running at the end of the program may read it.
void sayfaBaglantisiKur(SayfaBaglantisi baglanti);
const SayfaBaglantisi& sayfaBaglantisi();

// The page-script runner, published by an embedded window while it is open (under betikKilit).
// Calling it only queues the script for the UI thread; its result is never awaited.
extern std::mutex betikKilit;
extern std::function<void(const std::string&)> betikCalistir;
// Runs a script in the page when an embedded window has published its runner; false otherwise.
bool betikCalistirVarsa(const std::string& betik);

// Full screen and kiosk as last applied to the application window; read by "ayar.oku".
extern std::atomic<bool> sayfaTamEkran;
extern std::atomic<bool> sayfaKiosk;
