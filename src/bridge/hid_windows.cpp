// HID scales on Windows: the HID device interfaces whose top collection is on the scale page.
#include <cstring>

#include "bridge/hid.hpp"
#include "bridge/seri_ic.hpp"
#include "core/tutamac_windows.hpp"  // before the other Windows headers
#include "core/windows_ic.hpp"

using windowsIc::dar;
using windowsIc::genis;
using windowsIc::sonNeden;

namespace {

bool hidVeriBirak(void* p) noexcept { return winapi::HidD_FreePreparsedData(p).value_or(FALSE) != FALSE; }
// A HID device's preparsed data.
using OnIslenmisVeri = Tutamac<void*, hidVeriBirak, nullptr>;

class winHid : public hidOkuyucu {
public:
    winHid(DosyaTutamaci t, uint32_t n) : h(std::move(t)), uzunluk(n) {}
    ~winHid() override { Kapat(); }

    // One report per read; the call waits until the device sends one or Kapat cancels it.
    Sonuc<std::vector<uint8_t>> RaporOku() override {
        KapiGirisi g(kapi);
        if (!g) return hataDon(kapaliMetni);
        std::vector<uint8_t> b(uzunluk);
        DWORD n = 0;
        if (!winapi::ReadFile(h.al(), b.data(), static_cast<DWORD>(b.size()), &n, nullptr).value_or(FALSE))
            return hataDon(sonNeden());
        if (kapi.kapaliMi()) return hataDon(kapaliMetni);
        b.resize(n);
        return b;
    }

    HataVar Kapat() override {
        // The read may not have reached the system yet when it is cancelled: cancel until it left.
        if (!kapi.kapat([this] { winapi::CancelIoEx(h.al(), nullptr); })) return std::nullopt;
        if (!h.kapat()) return Hata(sonNeden());
        return std::nullopt;
    }

private:
    DosyaTutamaci h;
    uint32_t uzunluk;
    KullanimKapisi kapi;
};

}  // namespace

std::vector<hidAygit> hidCihazTara() {
    std::vector<hidAygit> bulunan;
    winapi::guid g{};
    if (!winapi::HidD_GetHidGuid(&g)) return bulunan;
    auto k = winapi::SetupDiGetClassDevsW(&g, nullptr, nullptr, 0x12);  // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE
    if (!k || *k == nullptr) return bulunan;
    AygitKumesiTutamaci kume(*k);
    if (!kume) return bulunan;

    for (DWORD i = 0; i < 256; ++i) {
        winapi::spDeviceInterfaceData arayuz{};
        arayuz.Boyut = sizeof arayuz;
        if (!winapi::SetupDiEnumDeviceInterfaces(kume.al(), nullptr, &g, i, &arayuz).value_or(FALSE)) break;
        DWORD gerek = 0;
        winapi::SetupDiGetDeviceInterfaceDetailW(kume.al(), &arayuz, nullptr, 0, &gerek, nullptr);
        if (gerek < 8 || gerek > 4096) continue;
        std::vector<uint64_t> tampon((gerek + 7) / 8);  // aligned for the record it holds
        auto* ayrinti = reinterpret_cast<uint8_t*>(tampon.data());
        const uint32_t boyut = 8;  // cbSize of the detail record on x64
        std::memcpy(ayrinti, &boyut, sizeof boyut);
        if (!winapi::SetupDiGetDeviceInterfaceDetailW(kume.al(), &arayuz, ayrinti, gerek, nullptr, nullptr)
                 .value_or(FALSE))
            continue;
        const auto* w = reinterpret_cast<const wchar_t*>(ayrinti + 4);
        size_t n = 0, enFazla = (gerek - 4) / sizeof(wchar_t);
        while (n < enFazla && w[n] != L'\0') ++n;
        std::wstring yol(w, n);

        auto ac =
            winapi::CreateFileW(yol.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (!ac) continue;
        DosyaTutamaci h(*ac);
        if (!h) continue;
        bool terazi = false;
        uint32_t girdi = 0;
        void* hazir = nullptr;
        if (winapi::HidD_GetPreparsedData(h.al(), &hazir).value_or(FALSE)) {
            OnIslenmisVeri veri(hazir);
            winapi::hidpCaps c{};
            auto durum = winapi::HidP_GetCaps(veri.al(), &c);
            terazi = durum && *durum == 0x00110000 && c.KullanimSayfasi == hidTeraziSayfasi;  // HIDP_STATUS_SUCCESS
            girdi = c.GirdiRaporBoyu;
        }
        if (!terazi) continue;
        wchar_t urun[128] = {};
        std::string urunAdi;
        if (winapi::HidD_GetProductString(h.al(), urun, sizeof urun).value_or(FALSE)) {
            size_t u = 0;
            while (u < 128 && urun[u] != L'\0') ++u;
            urunAdi = dar(std::wstring_view(urun, u));
        }
        bulunan.push_back({dar(yol), hidAciklama(urunAdi), girdi});
    }
    return bulunan;
}

Sonuc<std::unique_ptr<hidOkuyucu>> hidCihazAc(const hidAygit& a) {
    std::wstring yol = genis(a.yol);
    auto ac = winapi::CreateFileW(yol.c_str(), 0x80000000, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
    if (!ac) return hataDon(sonNeden());
    DosyaTutamaci h(*ac);
    if (!h) return hataDon(sonNeden());
    return std::make_unique<winHid>(std::move(h), a.girdiU);
}
