#include <windows.h>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/tutamac_windows.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"
#include "window/tarayici.hpp"
#include "window/yerlesik.hpp"

std::string tarayiciBul() {
    const std::pair<const char*, const char*> yerler[] = {
        {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
        {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
        {"LOCALAPPDATA", "Google\\Chrome\\Application\\chrome.exe"},
    };
    for (auto [degisken, parca] : yerler) {
        auto yol = yolBirlestir(ortamDegeri(degisken), parca);
        if (varMi(yol)) return yol;
    }
    return {};
}

std::vector<std::string> tarayiciEkArgumanlari() { return {}; }

void disAc(const std::string& adres) {
    auto a = w(adres);
    if (!a.ptr()) return;
    winapi::ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(a.ptr()), nullptr, nullptr, SW_SHOWNORMAL);
}

HataVar yerlesikCalistir(const PencereAyar&, const YerlesikAyari&) {
    // The loader and its export must be there before anything is created.
    auto yol = yolBirlestir(programKlasoru, "WebView2Loader.dll");
    if (!varMi(yol)) return yerlesikYok();
    auto g = w(yol);
    ModulTutamaci m(LoadLibraryW(reinterpret_cast<LPCWSTR>(g.ptr())));
    if (!m) return yerlesikYok();
    if (!GetProcAddress(m.al(), "CreateCoreWebView2EnvironmentWithOptions")) return yerlesikYok();
    // The embedded window itself is not part of this build yet.
    return yerlesikYok();
}
