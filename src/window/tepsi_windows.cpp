#include "window/tepsi_windows.hpp"

#include <algorithm>

#include "core/metin.hpp"
#include "core/urun.hpp"

namespace {

// Tray values (the lean Windows headers leave shellapi.h out).
constexpr UINT nifMesaj = 0x01, nifIkon = 0x02, nifIpucu = 0x04, nifBilgi = 0x10;
constexpr DWORD nimEkle = 0, nimDegistir = 1, nimSil = 2, nimSurum = 4;
constexpr DWORD niifKullanici = 0x04, niifBuyukIkon = 0x20;
constexpr UINT ninBalonTiklandi = 0x0405;

}  // namespace

void utf16KopyalaIc(wchar_t* hedef, size_t birim, std::string_view metin) {
    auto u = utf16Kes(metin, birim);
    if (!u || birim == 0) return;
    std::copy(u->begin(), u->end(), hedef);
    hedef[u->size()] = 0;
}

TepsiSimgesi::TepsiSimgesi(HWND pencere, UINT m, TepsiSahibi& s) : hwnd(pencere), mesaj(m), sahip(s) {
    auto d = veri();
    d.Bayrak = nifMesaj | nifIkon | nifIpucu;
    utf16Kopyala(d.Ipucu, urun().Ad);
    winapi::Shell_NotifyIconW(nimEkle, &d);
    d.SurumVeyaSure = 4;  // NOTIFYICON_VERSION_4: the event in the low 16 bits
    winapi::Shell_NotifyIconW(nimSurum, &d);
}

TepsiSimgesi::~TepsiSimgesi() {
    auto d = veri();
    winapi::Shell_NotifyIconW(nimSil, &d);
}

winapi::notifyIconData TepsiSimgesi::veri() const {
    winapi::notifyIconData d{};
    d.Boyut = sizeof d;
    d.Hwnd = hwnd;
    d.Kimlik = 1;
    d.GeriCagriMesaj = mesaj;
    HINSTANCE modul = winapi::GetModuleHandleW(nullptr).value_or(nullptr);
    d.Ikon = winapi::LoadIconW(modul, MAKEINTRESOURCEW(1)).value_or(nullptr);
    return d;
}

void TepsiSimgesi::balon(const std::string& baslik, const std::string& metin) {
    auto d = veri();
    d.Bayrak = nifBilgi;
    utf16Kopyala(d.BilgiBaslik, baslik);
    utf16Kopyala(d.Bilgi, metin.empty() ? std::string(" ") : metin);
    d.BilgiBayrak = niifKullanici | niifBuyukIkon;
    winapi::Shell_NotifyIconW(nimDegistir, &d);
}

void TepsiSimgesi::ipucu(const std::string& metin) {
    auto d = veri();
    d.Bayrak = nifIpucu;
    utf16Kopyala(d.Ipucu, metin);
    winapi::Shell_NotifyIconW(nimDegistir, &d);
}

void TepsiSimgesi::menuAc() {
    auto m = winapi::CreatePopupMenu();
    if (!m || !*m) return;
    for (const auto& o : tepsiMenusu()) {
        if (o.kimlik == 0) {
            winapi::AppendMenuW(*m, MF_SEPARATOR, 0, nullptr);
        } else {
            auto t = w(o.metin);
            winapi::AppendMenuW(*m, MF_STRING, o.kimlik, reinterpret_cast<const wchar_t*>(t.ptr()));
        }
    }
    winapi::nokta n{};
    winapi::GetCursorPos(&n);
    winapi::SetForegroundWindow(hwnd);
    int secim = winapi::TrackPopupMenu(*m, TPM_RETURNCMD | TPM_RIGHTBUTTON, n.X, n.Y, 0, hwnd, nullptr).value_or(0);
    winapi::DestroyMenu(*m);
    tepsiSecildi(sahip, secim);
}

void TepsiSimgesi::olay(LPARAM lp) {
    switch (LOWORD(lp)) {
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case ninBalonTiklandi:
            sahip.one();
            break;
        case WM_CONTEXTMENU:
        case WM_RBUTTONUP:
            menuAc();
            break;
        default:
            break;
    }
}
