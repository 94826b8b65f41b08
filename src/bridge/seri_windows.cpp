// Serial ports on Windows: the SERIALCOMM list, and COM ports opened for synchronous I/O.
#include <algorithm>
#include <chrono>

#include "bridge/seri_ic.hpp"
#include "core/tutamac_windows.hpp"  // before the other Windows headers
#include "core/windows_ic.hpp"

using windowsIc::dar;
using windowsIc::genis;
using windowsIc::sonNeden;

namespace {

// One WriteFile at most: small enough that a close waits for no more than one 250 ms step.
constexpr size_t yazmaParcasi = 64 * 1024;

class winSeri : public SeriPort {
public:
    explicit winSeri(DosyaTutamaci t) : h(std::move(t)) {}
    ~winSeri() override { kapat(); }

    // ReadFile returns at once with what has arrived, or after 250 ms with nothing: the wait
    // goes on in those steps until data comes or the port is closed.
    Sonuc<size_t> oku(std::span<uint8_t> tampon) override {
        KapiGirisi g(kapi);
        if (!g) return hataDon(kapaliMetni);
        const DWORD boy = static_cast<DWORD>(std::min<size_t>(tampon.size(), MAXDWORD));
        while (!kapi.kapaliMi()) {
            DWORD n = 0;
            if (!winapi::ReadFile(h.al(), tampon.data(), boy, &n, nullptr).value_or(FALSE)) return hataDon(sonNeden());
            if (n > 0) return static_cast<size_t>(n);
            // Some drivers (and Wine on a hung-up terminal) keep answering an unplugged port with
            // empty reads; its status query fails then, and ends the reading.
            DWORD hatalar = 0;
            if (!winapi::ClearCommError(h.al(), &hatalar, nullptr).value_or(FALSE)) return hataDon(sonNeden());
        }
        return hataDon(kapaliMetni);
    }

    // WriteFile gives up after 250 ms (the port's time-outs); the write goes on in such steps
    // while the device takes bytes, and ends after the stall time without any, or at the close.
    Sonuc<size_t> yaz(std::span<const uint8_t> baytlar) override {
        KapiGirisi g(kapi);
        if (!g) return hataDon(kapaliMetni);
        auto son = std::chrono::steady_clock::now() + yazmaDurgunlugu;
        size_t yazilan = 0;
        while (yazilan < baytlar.size() && !kapi.kapaliMi()) {
            DWORD n = 0;
            const DWORD boy = static_cast<DWORD>(std::min<size_t>(baytlar.size() - yazilan, yazmaParcasi));
            if (!winapi::WriteFile(h.al(), baytlar.data() + yazilan, boy, &n, nullptr).value_or(FALSE)) {
                // Some drivers report the time-out as a failure: a step without progress.
                DWORD e = GetLastError();
                if (e != ERROR_TIMEOUT && e != ERROR_SEM_TIMEOUT) {
                    if (yazilan + n == 0) return hataDon(windowsIc::neden(e));
                    yazilan += n;
                    break;
                }
            }
            auto simdi = std::chrono::steady_clock::now();
            if (n > 0) {
                yazilan += n;
                son = simdi + yazmaDurgunlugu;
            } else if (simdi >= son) {
                break;
            }
        }
        return yazilan;
    }

    // A waiting read returns within its 250 ms step and finds the gate closed.
    HataVar kapat() override {
        if (!kapi.kapat(nullptr)) return std::nullopt;
        if (!h.kapat()) return Hata(sonNeden());
        return std::nullopt;
    }

private:
    DosyaTutamaci h;
    KullanimKapisi kapi;
};

}  // namespace

std::vector<SeriBilgi> sistemSeriPortlari() {
    std::vector<SeriBilgi> liste;
    HKEY k = nullptr;
    auto acildi = winapi::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, 0x20019, &k);
    if (!acildi || *acildi != ERROR_SUCCESS) return liste;
    AnahtarTutamaci anahtar(k);
    for (DWORD i = 0; i < 256; ++i) {
        wchar_t ad[256];
        DWORD adBoyu = 256, tur = 0;
        alignas(wchar_t) BYTE veri[512];
        DWORD veriBoyu = sizeof veri;
        auto r = winapi::RegEnumValueW(anahtar.al(), i, ad, &adBoyu, nullptr, &tur, veri, &veriBoyu);
        if (!r || *r != ERROR_SUCCESS) break;
        // The data is the port name; the value's name is the driver's device path.
        const auto* w = reinterpret_cast<const wchar_t*>(veri);
        size_t n = 0, enFazla = std::min<DWORD>(veriBoyu, sizeof veri) / sizeof(wchar_t);
        while (n < enFazla && w[n] != L'\0') ++n;
        if (n == 0) continue;
        liste.push_back(
            {dar(std::wstring_view(w, n)), seriAciklama(dar(std::wstring_view(ad, std::min<DWORD>(adBoyu, 256))))});
    }
    seriSirala(liste);
    return liste;
}

Sonuc<std::shared_ptr<SeriPort>> sistemSeriAc(const std::string& ad, const HatAyari& ayar) {
    // The name goes into a device path: nothing but COM and its number may reach it.
    if (!comAdiMi(ad)) return hataDon("geçersiz port");
    std::wstring yol = L"\\\\.\\" + genis(ad);
    auto h = winapi::CreateFileW(yol.c_str(), 0xC0000000, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!h) return hataDon(sonNeden());
    DosyaTutamaci t(*h);
    if (!t) return hataDon(sonNeden());

    winapi::dcb d{};
    d.Boyut = sizeof d;
    if (!winapi::GetCommState(t.al(), &d).value_or(FALSE)) return hataDon(sonNeden());
    d.BaudHizi = ayar.baud;
    d.BaytBoyu = ayar.veriBiti;
    d.Parite = static_cast<uint8_t>(ayar.parite);
    d.DurmaBiti = ayar.ikiDurmaBiti ? 2 : 0;
    d.Bayraklar = winapi::dcbIkili | winapi::dcbDtrEtkin | winapi::dcbRtsEtkin;
    if (!winapi::SetCommState(t.al(), &d).value_or(FALSE)) return hataDon(sonNeden());

    winapi::commTimeouts z{MAXDWORD, MAXDWORD, 250, 0, 250};
    winapi::SetCommTimeouts(t.al(), &z);
    winapi::PurgeComm(t.al(), 0x0C);  // PURGE_TXCLEAR | PURGE_RXCLEAR
    return std::make_shared<winSeri>(std::move(t));
}
