#pragma once
// What the window scenarios (yerlesik_senaryo_test.cpp) need of an engine, written once per
// engine: yerlesik_test_windows.cpp (the real window procedure with the stand-in loader) and
// yerlesik_test_linux.cpp (WebKitGTK under Xvfb with openbox). The same scenario runs against
// each under the same test name, so a difference between the builds shows as a failing twin.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/pencere_ayar.hpp"
#include "window/yerlesik.hpp"

// What the page bridge of a scenario got from the window (filled by the scenario's wiring).
struct SenaryoKaydi {
    std::mutex kilit;
    std::vector<std::string> iletiler;  // web messages that reached the bridge, in order
    int bitti = 0;                      // ends of a window reported to the bridge
    int belgeler = 0;                   // top-level documents reported to the bridge
    std::vector<std::string> al() {
        std::lock_guard k(kilit);
        return iletiler;
    }
};

// The window's state as the system shows it.
struct PencereGorunumu {
    bool var = false;      // the window exists
    bool gorunur = false;  // shown (not hidden to the tray)
    bool buyuk = false;    // maximised
    bool tamEkran = false;
    bool simge = false;  // minimised
};

class MotorSurucusu {
public:
    virtual ~MotorSurucusu() = default;
    // Why this engine cannot run here (the scenario is skipped), or empty.
    virtual std::string hazirla() = 0;
    // The script the bridge adds to every document.
    virtual std::string betik() = 0;
    // A window whose page this engine can show, with this title.
    virtual PencereAyar ayar(const std::string& baslik) = 0;
    // The next window's readiness is held back (until the window ends).
    virtual void hazirligiTut(YerlesikAyari& ic) = 0;
    // Waits until the window's page has been loaded; false when it never came.
    virtual bool sayfaAcildi() = 0;
    // Whether the window navigated to its page at all.
    virtual bool gezindi() = 0;
    virtual PencereGorunumu gorunum() = 0;
    virtual void kucult() = 0;
    virtual void tamEkranTusu() = 0;  // F11 in the window
    // The user's close: Alt+F4 and the window manager's close (Windows: the system menu's close
    // and WM_CLOSE, as the taskbar sends it).
    virtual void kullaniciKapatir() = 0;
    // The system takes the window out of full screen (Linux: the window manager's state;
    // Windows: the system menu's restore).
    virtual void tamEkrandanCikar() = 0;
    // A top-level navigation of the view to `hedef` (Windows: the runtime's navigation-starting
    // and, unless cancelled, the commit; Linux: the view loads it).
    virtual void gezinmeDene(const std::string& hedef) = 0;
    // A page of another site that, once loaded, posts {"yabanci":1} to the shell; yabanciYuklendi
    // waits until it has loaded (false when it never did).
    virtual std::string yabanciSayfa() = 0;
    virtual bool yabanciYuklendi() = 0;
    // Queues a script that leaves `isaret` in the page; isaretler gives those that ran, in order.
    virtual void isaretBirak(const std::string& isaret) = 0;
    virtual std::vector<std::string> isaretler() = 0;
};

std::unique_ptr<MotorSurucusu> motorSurucusu(SenaryoKaydi& kayit);
