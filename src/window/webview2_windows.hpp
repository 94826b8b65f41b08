#pragma once
// The WebView2 runtime's methods that the shell calls, by slot (the three IUnknown slots
// counted), and typed call sites over them. The slot numbers appear here and nowhere else.
// Windows only.
#include <cstdint>
#include <string>

#include "window/com_windows.hpp"

namespace wv2 {

inline constexpr unsigned yuvaAddRef = 1;

namespace ortamYuva {
inline constexpr unsigned CreateCoreWebView2Controller = 3;
}
namespace kontrolcuYuva {
inline constexpr unsigned put_IsVisible = 4;
inline constexpr unsigned put_Bounds = 6;
inline constexpr unsigned MoveFocus = 12;
inline constexpr unsigned add_AcceleratorKeyPressed = 19;
inline constexpr unsigned NotifyParentWindowPositionChanged = 23;
inline constexpr unsigned Close = 24;
inline constexpr unsigned get_CoreWebView2 = 25;
}  // namespace kontrolcuYuva
namespace tarayiciYuva {
inline constexpr unsigned get_Settings = 3;
inline constexpr unsigned Navigate = 5;
inline constexpr unsigned AddScriptToExecuteOnDocumentCreated = 27;
inline constexpr unsigned ExecuteScript = 29;
inline constexpr unsigned add_WebMessageReceived = 34;
inline constexpr unsigned add_NewWindowRequested = 44;
inline constexpr unsigned add_WindowCloseRequested = 59;
// The offline page and the page process's reload.
inline constexpr unsigned get_Source = 4;
inline constexpr unsigned NavigateToString = 6;
// The navigation guard: a top-level navigation starting, a new document committed.
inline constexpr unsigned add_NavigationStarting = 7;
inline constexpr unsigned add_ContentLoading = 9;
inline constexpr unsigned add_NavigationCompleted = 15;
inline constexpr unsigned add_ProcessFailed = 25;
inline constexpr unsigned Reload = 31;
}  // namespace tarayiciYuva
namespace ayarYuva {  // 21 to 24 belong to later revisions of the settings interface
inline constexpr unsigned put_IsStatusBarEnabled = 10;
inline constexpr unsigned put_AreDevToolsEnabled = 12;
inline constexpr unsigned put_IsZoomControlEnabled = 18;
inline constexpr unsigned get_UserAgent = 21;
inline constexpr unsigned put_UserAgent = 22;
inline constexpr unsigned put_AreBrowserAcceleratorKeysEnabled = 24;
}  // namespace ayarYuva
namespace iletiYuva {
inline constexpr unsigned get_Source = 3;
inline constexpr unsigned get_WebMessageAsJson = 4;
}  // namespace iletiYuva
namespace yeniPencereYuva {
inline constexpr unsigned get_Uri = 3;
inline constexpr unsigned put_Handled = 6;
}  // namespace yeniPencereYuva
namespace gezinmeYuva {  // the arguments of navigation-starting
inline constexpr unsigned get_Uri = 3;
inline constexpr unsigned put_Cancel = 8;
}  // namespace gezinmeYuva
namespace gezinmeBittiYuva {
inline constexpr unsigned get_IsSuccess = 3;
inline constexpr unsigned get_WebErrorStatus = 4;
// The status of a navigation that was cancelled (replaced by another, turned into a download).
inline constexpr uint32_t iptalDurumu = 14;
}  // namespace gezinmeBittiYuva
namespace surecHatasiYuva {
inline constexpr unsigned get_ProcessFailedKind = 3;
inline constexpr uint32_t tarayiciSureciBitti = 0;
inline constexpr uint32_t sayfaSureciBitti = 1;
}  // namespace surecHatasiYuva
namespace tusYuva {
inline constexpr unsigned get_KeyEventKind = 3;
inline constexpr unsigned get_VirtualKey = 4;
inline constexpr unsigned put_Handled = 8;
}  // namespace tusYuva

// A kept interface pointer gets its one AddRef here; its owner releases it.
inline ComTutamaci tut(uintptr_t p) {
    auto* n = reinterpret_cast<ComNesne*>(p);
    if (n) n->cagir(yuvaAddRef);
    return ComTutamaci(n);
}

struct Ortam {
    ComNesne* n;
    uintptr_t kontrolcuOlustur(HWND pencere, Isleyici* h) {
        return n->cagir(ortamYuva::CreateCoreWebView2Controller, reinterpret_cast<uintptr_t>(pencere), h);
    }
};

struct Kontrolcu {
    ComNesne* n;
    void gorunur(bool acik) { n->cagir(kontrolcuYuva::put_IsVisible, int32_t{acik}); }
    void sinirlar(winapi::rect& r) { n->cagir(kontrolcuYuva::put_Bounds, &r); }
    void odakla() { n->cagir(kontrolcuYuva::MoveFocus, int32_t{0}); }  // programmatic
    void tusOlayi(Isleyici* h, int64_t& jeton) { n->cagir(kontrolcuYuva::add_AcceleratorKeyPressed, h, &jeton); }
    void konumDegisti() { n->cagir(kontrolcuYuva::NotifyParentWindowPositionChanged); }
    void kapat() { n->cagir(kontrolcuYuva::Close); }
    // The browser control, or 0.
    uintptr_t tarayici() {
        uintptr_t p = 0;
        n->cagir(kontrolcuYuva::get_CoreWebView2, &p);
        return p;
    }
};

struct Tarayici {
    ComNesne* n;
    // The settings object (its reference came with it), or an empty owner.
    ComTutamaci ayarlar() {
        uintptr_t p = 0;
        n->cagir(tarayiciYuva::get_Settings, &p);
        return ComTutamaci(reinterpret_cast<ComNesne*>(p));
    }
    void git(const std::string& adres) { n->cagir(tarayiciYuva::Navigate, adres); }
    void belgeBetigiEkle(const std::string& betik) {
        n->cagir(tarayiciYuva::AddScriptToExecuteOnDocumentCreated, betik, uintptr_t{0});
    }
    // The handler is told when the evaluation has ended.
    uintptr_t betikCalistir(const std::string& betik, Isleyici* bitti) {
        return n->cagir(tarayiciYuva::ExecuteScript, betik, bitti);
    }
    void iletiOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_WebMessageReceived, h, &jeton); }
    void yeniPencereOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_NewWindowRequested, h, &jeton); }
    void kapanmaOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_WindowCloseRequested, h, &jeton); }
    void gezinmeOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_NavigationStarting, h, &jeton); }
    // A new top-level document has committed and its content begins to load.
    void belgeOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_ContentLoading, h, &jeton); }
    // The address of the current (or the failed) top-level navigation.
    std::string adres() {
        uintptr_t p = 0;
        n->cagir(tarayiciYuva::get_Source, &p);
        return comMetin(p);
    }
    void metinGoster(const std::string& html) { n->cagir(tarayiciYuva::NavigateToString, html); }
    void gezinmeBittiOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_NavigationCompleted, h, &jeton); }
    void surecHatasiOlayi(Isleyici* h, int64_t& jeton) { n->cagir(tarayiciYuva::add_ProcessFailed, h, &jeton); }
    void yenidenYukle() { n->cagir(tarayiciYuva::Reload); }
};

struct Ayarlar {
    ComNesne* n;
    void durumCubugu(bool acik) { n->cagir(ayarYuva::put_IsStatusBarEnabled, int32_t{acik}); }
    void gelistiriciAraclari(bool acik) { n->cagir(ayarYuva::put_AreDevToolsEnabled, int32_t{acik}); }
    void yakinlastirma(bool acik) { n->cagir(ayarYuva::put_IsZoomControlEnabled, int32_t{acik}); }
    // The agent, or none when the call failed or gave no text.
    std::optional<std::string> kullaniciAjani() {
        uintptr_t p = 0;
        uintptr_t hr = n->cagir(ayarYuva::get_UserAgent, &p);
        if (basarisiz(hr) || !p) {
            if (p) comMetin(p);
            return std::nullopt;
        }
        return comMetin(p);
    }
    void kullaniciAjaniYaz(const std::string& ajan) { n->cagir(ayarYuva::put_UserAgent, ajan); }
    void tarayiciTuslari(bool acik) { n->cagir(ayarYuva::put_AreBrowserAcceleratorKeysEnabled, int32_t{acik}); }
};

struct WebIletisi {
    ComNesne* n;
    std::string kaynak() {
        uintptr_t p = 0;
        n->cagir(iletiYuva::get_Source, &p);
        return comMetin(p);
    }
    std::string json() {
        uintptr_t p = 0;
        n->cagir(iletiYuva::get_WebMessageAsJson, &p);
        return comMetin(p);
    }
};

struct YeniPencere {
    ComNesne* n;
    std::string adres() {
        uintptr_t p = 0;
        n->cagir(yeniPencereYuva::get_Uri, &p);
        return comMetin(p);
    }
    void islendi() { n->cagir(yeniPencereYuva::put_Handled, int32_t{1}); }
};

struct GezinmeBasliyor {
    ComNesne* n;
    std::string adres() {
        uintptr_t p = 0;
        n->cagir(gezinmeYuva::get_Uri, &p);
        return comMetin(p);
    }
    void iptal() { n->cagir(gezinmeYuva::put_Cancel, int32_t{1}); }
};

struct GezinmeBitti {
    ComNesne* n;
    bool basarili() {
        uint32_t v = 0;
        n->cagir(gezinmeBittiYuva::get_IsSuccess, &v);
        return v != 0;
    }
    uint32_t hataDurumu() {
        uint32_t v = 0;
        n->cagir(gezinmeBittiYuva::get_WebErrorStatus, &v);
        return v;
    }
};

struct SurecHatasi {
    ComNesne* n;
    // An unreadable kind is none of the kinds the shell acts on.
    uint32_t tur() {
        uint32_t v = 0xFFFFFFFF;
        n->cagir(surecHatasiYuva::get_ProcessFailedKind, &v);
        return v;
    }
};

struct TusOlayi {
    ComNesne* n;
    uint32_t tur() {
        uint32_t v = 1;
        n->cagir(tusYuva::get_KeyEventKind, &v);
        return v;
    }
    uint32_t tus() {
        uint32_t v = 0;
        n->cagir(tusYuva::get_VirtualKey, &v);
        return v;
    }
    void islendi() { n->cagir(tusYuva::put_Handled, int32_t{1}); }
};

}  // namespace wv2
