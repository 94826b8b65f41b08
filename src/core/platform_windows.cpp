#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <atomic>
#include <cwchar>
#include <iterator>

#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/platform_ic.hpp"
#include "core/tutamac_windows.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"

std::vector<std::string> komutSatiri() {
    // Taken apart once: the arguments do not change, and the console asks for them on every call.
    static const auto* arguman = new std::vector<std::string>([] {
        std::vector<std::string> o;
        int n = 0;
        LPWSTR* v = CommandLineToArgvW(GetCommandLineW(), &n);
        if (!v) return o;
        for (int i = 1; i < n; ++i) o.push_back(utf8(reinterpret_cast<const char16_t*>(v[i])));
        LocalFree(v);
        return o;
    }());
    return *arguman;
}

void standartCiktiyaYaz(std::string_view metin) {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    while (!metin.empty()) {
        DWORD yazilan = 0;
        if (!WriteFile(h, metin.data(), static_cast<DWORD>(metin.size()), &yazilan, nullptr) || yazilan == 0) return;
        metin.remove_prefix(yazilan);
    }
}

void mesajKutusuGoster(std::string_view baslik, std::string_view metin) {
    auto m = w(metin);
    auto b = w(baslik);
    winapi::MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(m.ptr()), reinterpret_cast<LPCWSTR>(b.ptr()),
                        MB_ICONINFORMATION);
}

namespace {
// PowerShell writes redirected output in the OEM code page; the system's texts are UTF-8.
std::string utf8Yap(const std::string& s) {
    if (s.empty()) return s;
    int n = static_cast<int>(s.size());
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), n, nullptr, 0) > 0) return s;
    int k = MultiByteToWideChar(CP_OEMCP, 0, s.data(), n, nullptr, 0);
    if (k <= 0) return s;
    std::u16string g(static_cast<size_t>(k), u'\0');
    MultiByteToWideChar(CP_OEMCP, 0, s.data(), n, reinterpret_cast<LPWSTR>(g.data()), k);
    return utf8(g);
}
}  // namespace

namespace {
std::string kayitMetni(const wchar_t* anahtar, const wchar_t* ad) {
    wchar_t tampon[256];
    DWORD boy = sizeof tampon;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, anahtar, ad, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, tampon, &boy) !=
        ERROR_SUCCESS)
        return {};
    return utf8(std::u16string_view(reinterpret_cast<const char16_t*>(tampon), wcsnlen(tampon, std::size(tampon))));
}
}  // namespace

std::string isletimAdi() {
    // Once per process: the start logs it and the console's "bilgi" is polled; the registry
    // answers at once, where PowerShell takes up to seconds to start.
    static const std::string ad = [] {
        const wchar_t* anahtar = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
        auto kayittan =
            windowsAdiKayittan(kayitMetni(anahtar, L"ProductName"), kayitMetni(anahtar, L"CurrentBuildNumber"));
        if (!kayittan.empty()) return isletimAdiBicimle(kayittan, "Windows");
        auto c =
            komutCikti("powershell", {"-NoProfile", "-Command", "(Get-CimInstance Win32_OperatingSystem).Caption"});
        return isletimAdiBicimle(utf8Yap(c), "Windows");
    }();
    return ad;
}

void bitis() {}

namespace {
std::atomic<bool> ornekBizde{false};
}  // namespace

std::string tekOrnekAdi() { return "Local\\Quorvin-" + urun().Kod; }

bool baskaOrnekVar() {
    if (ornekBizde) return false;
    auto ad = w(tekOrnekAdi());
    // The mutex exists while a first instance holds its handle.
    return NesneTutamaci(OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<LPCWSTR>(ad.ptr()))).gecerli();
}

void kapanisIstegiIzle(std::function<void(int, std::stop_token)>) {}

bool tekOrnek() {
    auto ad = w(tekOrnekAdi());
    // Bound first, so that the lookup cannot touch the last error of the call itself.
    if (!winapi::CreateMutexW.var()) return true;
    SetLastError(ERROR_SUCCESS);
    // The handle stays open, unused, until the process ends; the system then releases it.
    auto h = winapi::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(ad.ptr()));
    DWORD hata = GetLastError();
    if (!h) return true;
    if (hata == ERROR_ALREADY_EXISTS) return false;
    return ornekBizde = true;
}
