/*
 * Finds a browser at its usual install places on Windows and hands addresses to the shell's
 * default handler.
 */
#include <windows.h>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"
#include "window/tarayici.hpp"

std::string tarayiciBul() {
    // The order is the preference: both Edge places come before Chrome, and the per-user Chrome
    // folder is last.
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
    // Without a converted address nothing is opened; the converted text must outlive the call
    // below, which uses its pointer.
    if (!a.ptr()) return;
    winapi::ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(a.ptr()), nullptr, nullptr, SW_SHOWNORMAL);
}
