#pragma once
// What the window, the page bridge and the drivers share about the page shown in the embedded
// window. It lives in core because those rooms sit beside each other and none may link another.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/pencere_ayar.hpp"

// Full screen and kiosk as last applied to the application window.
struct SayfaKipi {
    bool tamEkran = false;
    bool kiosk = false;
};

// The window-bridge contract: one record that the program fills once at start (odalariBagla) and
// hands down to both rooms. The window calls what the bridge filled in, the bridge calls what the
// window filled in; an empty member does nothing (tests of one room alone).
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
    // Called once when an embedded window ends, after its page-script runner has been withdrawn.
    std::function<void()> bitti;
    // Sends an event object to the page (the bridge's sayfayaGonder); from any thread.
    std::function<void(const nlohmann::json& nesne)> gonder;

    // ---- the window's and the system's, called by the bridge (from any thread)
    std::function<void(const std::string& baslik, const std::string& govde)> bildirim;
    std::function<void(int sayi)> okunmamis;
    std::function<void(const std::string& adres)> disAc;
    // Runs a script in the page of the open embedded window (only queued for its UI thread, its
    // result never awaited); false when no window is ready for it.
    std::function<bool(const std::string& betik)> betikCalistir;
    // Hands one message object (its JSON text) to the page's receiver window.__quorvinAl, which
    // also takes an array of them; a burst goes as one call. False when no window is ready.
    // Without it, betikCalistir carries each message as a script of its own.
    std::function<bool(const std::string& ileti)> iletiGonder;
    // Full screen and kiosk of the application window as last applied (for "ayar.oku").
    std::function<SayfaKipi()> kip;
};
// Replaces the record; the program does it once at start, before any window or page message.
// Readers take a snapshot, so a task still running at the end of the program, or a test that
// sets another record meanwhile, never sees a record being torn down.
void sayfaBaglantisiKur(SayfaBaglantisi baglanti);
std::shared_ptr<const SayfaBaglantisi> sayfaBaglantisi();
