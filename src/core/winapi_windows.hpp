#pragma once
// The Windows procedures that the system calls, each bound lazily by name at its first call,
// and the Windows structures that the system mirrors with its own records.
//
// A procedure object finds its DLL (System32 only) and its export on the first call, once per
// process and thread-safe; a missing DLL or export makes every call fail with an empty result
// (std::nullopt, or false for procedures without a result) instead of stopping the program
// from starting on a Windows version that lacks it:
//
//     if (auto h = winapi::GetModuleHandleW(nullptr)) use(*h);
//     winapi::SetProcessDpiAwarenessContext(ctx);          // result ignored; a no-op if absent
//
// Windows only: include it from *_windows.cpp files. Do not write `using namespace winapi`:
// the objects carry the names of the functions that <windows.h> declares.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <type_traits>

namespace winapi {

// The export's address, or null when the DLL or the export is missing. The DLL stays loaded.
FARPROC islevBul(const wchar_t* dll, const char* ad) noexcept;
// The same for a DLL that ships beside the program (in programKlasoru, not the system folder).
FARPROC programIslevBul(const wchar_t* dll, const char* ad) noexcept;

template <class R>
struct CagriSonucu {
    using Tur = std::optional<R>;
};
template <>
struct CagriSonucu<void> {
    using Tur = bool;  // whether the procedure was there and ran
};

template <class Imza>
class GecikmeliIslev;

template <class R, class... A>
class GecikmeliIslev<R(WINAPI*)(A...)> {
public:
    using Imza = R(WINAPI*)(A...);
    using Donus = typename CagriSonucu<R>::Tur;

    using Bulucu = FARPROC (*)(const wchar_t*, const char*) noexcept;
    constexpr GecikmeliIslev(const wchar_t* dll, const char* ad, Bulucu bul = islevBul) noexcept
        : dll_(dll), ad_(ad), bul_(bul) {}
    GecikmeliIslev(const GecikmeliIslev&) = delete;
    GecikmeliIslev& operator=(const GecikmeliIslev&) = delete;

    Donus operator()(A... a) const {
        Imza f = adres();
        if (!f) return Donus{};
        if constexpr (std::is_void_v<R>) {
            f(a...);
            return true;
        } else {
            return f(a...);
        }
    }
    // Binds on first use; null when the DLL or the export is missing.
    Imza adres() const noexcept {
        // Through void(*)(): the one cast between function types that GCC does not warn about.
        std::call_once(bir, [this] {
            fn.store(reinterpret_cast<Imza>(reinterpret_cast<void (*)()>(bul_(dll_, ad_))), std::memory_order_release);
        });
        return fn.load(std::memory_order_acquire);
    }
    bool var() const noexcept { return adres() != nullptr; }
    const wchar_t* dll() const noexcept { return dll_; }
    const char* ad() const noexcept { return ad_; }

private:
    const wchar_t* dll_;
    const char* ad_;
    Bulucu bul_;
    mutable std::once_flag bir;
    mutable std::atomic<Imza> fn{nullptr};
};

// ---- mirrored structures ---------------------------------------------------------
// Same layout as the Windows structures named beside them (checked against the system
// headers in the Windows tests).

struct rect {  // RECT
    int32_t Sol, Ust, Sag, Alt;
};
static_assert(sizeof(rect) == 16);

struct nokta {  // POINT
    int32_t X, Y;
};
static_assert(sizeof(nokta) == 8);

struct guid {  // GUID
    uint32_t A;
    uint16_t B, C;
    uint8_t D[8];
};
static_assert(sizeof(guid) == 16 && offsetof(guid, B) == 4 && offsetof(guid, C) == 6 && offsetof(guid, D) == 8);

struct winMsg {  // MSG
    HWND Hwnd;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    DWORD Time;
    nokta Pt;
    DWORD Ozel;  // lPrivate
};
static_assert(sizeof(winMsg) == 48 && offsetof(winMsg, Message) == 8 && offsetof(winMsg, WParam) == 16 &&
              offsetof(winMsg, LParam) == 24 && offsetof(winMsg, Time) == 32 && offsetof(winMsg, Pt) == 36 &&
              offsetof(winMsg, Ozel) == 44);

struct wndClassEx {   // WNDCLASSEXW
    UINT Boyut;       // cbSize, 80
    UINT Stil;        // style
    WNDPROC WndProc;  // lpfnWndProc
    int ClsExtra;
    int WndExtra;
    HINSTANCE Ornek;  // hInstance
    HICON Ikon;
    HCURSOR Imlec;
    HBRUSH Arka;      // hbrBackground
    LPCWSTR Menu;     // lpszMenuName
    LPCWSTR Ad;       // lpszClassName
    HICON KucukIkon;  // hIconSm
};
static_assert(sizeof(wndClassEx) == 80 && offsetof(wndClassEx, WndProc) == 8 && offsetof(wndClassEx, ClsExtra) == 16 &&
              offsetof(wndClassEx, WndExtra) == 20 && offsetof(wndClassEx, Ornek) == 24 &&
              offsetof(wndClassEx, Ikon) == 32 && offsetof(wndClassEx, Imlec) == 40 &&
              offsetof(wndClassEx, Arka) == 48 && offsetof(wndClassEx, Menu) == 56 && offsetof(wndClassEx, Ad) == 64 &&
              offsetof(wndClassEx, KucukIkon) == 72);

struct monitorBilgi {  // MONITORINFO
    DWORD Boyut;       // cbSize, 40
    rect Ekran;        // rcMonitor
    rect Calisma;      // rcWork
    DWORD Bayrak;      // dwFlags
};
static_assert(sizeof(monitorBilgi) == 40 && offsetof(monitorBilgi, Ekran) == 4 &&
              offsetof(monitorBilgi, Calisma) == 20 && offsetof(monitorBilgi, Bayrak) == 36);

struct notifyIconData {  // NOTIFYICONDATAW, full x64 form
    DWORD Boyut;         // cbSize, 976
    HWND Hwnd;
    UINT Kimlik;          // uID
    UINT Bayrak;          // uFlags
    UINT GeriCagriMesaj;  // uCallbackMessage
    HICON Ikon;
    wchar_t Ipucu[128];       // szTip
    DWORD Durum;              // dwState
    DWORD DurumM;             // dwStateMask
    wchar_t Bilgi[256];       // szInfo
    UINT SurumVeyaSure;       // uVersion / uTimeout
    wchar_t BilgiBaslik[64];  // szInfoTitle
    DWORD BilgiBayrak;        // dwInfoFlags
    guid Guid;                // guidItem
    HICON BalonIkon;          // hBalloonIcon
};
static_assert(sizeof(notifyIconData) == 976 && offsetof(notifyIconData, Hwnd) == 8 &&
              offsetof(notifyIconData, Kimlik) == 16 && offsetof(notifyIconData, Bayrak) == 20 &&
              offsetof(notifyIconData, GeriCagriMesaj) == 24 && offsetof(notifyIconData, Ikon) == 32 &&
              offsetof(notifyIconData, Ipucu) == 40 && offsetof(notifyIconData, Durum) == 296 &&
              offsetof(notifyIconData, DurumM) == 300 && offsetof(notifyIconData, Bilgi) == 304 &&
              offsetof(notifyIconData, SurumVeyaSure) == 816 && offsetof(notifyIconData, BilgiBaslik) == 820 &&
              offsetof(notifyIconData, BilgiBayrak) == 948 && offsetof(notifyIconData, Guid) == 952 &&
              offsetof(notifyIconData, BalonIkon) == 968);

struct dcb {              // DCB
    uint32_t Boyut;       // DCBlength, 28
    uint32_t BaudHizi;    // BaudRate
    uint32_t Bayraklar;   // the bit-field word (fBinary ... fAbortOnError)
    uint16_t Ayrilmis;    // wReserved
    uint16_t XonSiniri;   // XonLim
    uint16_t XoffSiniri;  // XoffLim
    uint8_t BaytBoyu;     // ByteSize
    uint8_t Parite;       // Parity
    uint8_t DurmaBiti;    // StopBits
    char XonKarakteri;    // XonChar
    char XoffKarakteri;   // XoffChar
    char HataKarakteri;   // ErrorChar
    char SonKarakteri;    // EofChar
    char OlayKarakteri;   // EvtChar
    uint16_t Ayrilmis1;   // wReserved1
};
static_assert(sizeof(dcb) == 28 && offsetof(dcb, BaudHizi) == 4 && offsetof(dcb, Bayraklar) == 8 &&
              offsetof(dcb, Ayrilmis) == 12 && offsetof(dcb, XonSiniri) == 14 && offsetof(dcb, XoffSiniri) == 16 &&
              offsetof(dcb, BaytBoyu) == 18 && offsetof(dcb, Parite) == 19 && offsetof(dcb, DurmaBiti) == 20 &&
              offsetof(dcb, XonKarakteri) == 21 && offsetof(dcb, XoffKarakteri) == 22 &&
              offsetof(dcb, HataKarakteri) == 23 && offsetof(dcb, SonKarakteri) == 24 &&
              offsetof(dcb, OlayKarakteri) == 25 && offsetof(dcb, Ayrilmis1) == 26);

// Bits of dcb::Bayraklar (the order of the DCB bit fields).
inline constexpr uint32_t dcbIkili = 0x0001;     // fBinary
inline constexpr uint32_t dcbDtrEtkin = 0x0010;  // fDtrControl = DTR_CONTROL_ENABLE
inline constexpr uint32_t dcbRtsEtkin = 0x1000;  // fRtsControl = RTS_CONTROL_ENABLE

struct commTimeouts {       // COMMTIMEOUTS
    uint32_t OkumaAraligi;  // ReadIntervalTimeout
    uint32_t OkumaCarpani;  // ReadTotalTimeoutMultiplier
    uint32_t OkumaSabiti;   // ReadTotalTimeoutConstant
    uint32_t YazmaCarpani;  // WriteTotalTimeoutMultiplier
    uint32_t YazmaSabiti;   // WriteTotalTimeoutConstant
};
static_assert(sizeof(commTimeouts) == 20 && offsetof(commTimeouts, OkumaCarpani) == 4 &&
              offsetof(commTimeouts, OkumaSabiti) == 8 && offsetof(commTimeouts, YazmaCarpani) == 12 &&
              offsetof(commTimeouts, YazmaSabiti) == 16);

struct spDeviceInterfaceData {  // SP_DEVICE_INTERFACE_DATA
    uint32_t Boyut;             // cbSize, 32
    guid Sinif;                 // InterfaceClassGuid
    uint32_t Bayrak;            // Flags
    uintptr_t Ayrilmis;         // Reserved
};
static_assert(sizeof(spDeviceInterfaceData) == 32 && offsetof(spDeviceInterfaceData, Sinif) == 4 &&
              offsetof(spDeviceInterfaceData, Bayrak) == 20 && offsetof(spDeviceInterfaceData, Ayrilmis) == 24);

struct hidpCaps {               // HIDP_CAPS
    uint16_t Kullanim;          // Usage
    uint16_t KullanimSayfasi;   // UsagePage
    uint16_t GirdiRaporBoyu;    // InputReportByteLength
    uint16_t CiktiRaporBoyu;    // OutputReportByteLength
    uint16_t OzellikRaporBoyu;  // FeatureReportByteLength
    uint16_t Ayrilmis[17];      // Reserved
    uint16_t Diger[10];         // link collection nodes and the capability counts
};
static_assert(sizeof(hidpCaps) == 64 && offsetof(hidpCaps, KullanimSayfasi) == 2 &&
              offsetof(hidpCaps, GirdiRaporBoyu) == 4 && offsetof(hidpCaps, CiktiRaporBoyu) == 6 &&
              offsetof(hidpCaps, OzellikRaporBoyu) == 8 && offsetof(hidpCaps, Ayrilmis) == 10 &&
              offsetof(hidpCaps, Diger) == 44);

// ---- the procedures ------------------------------------------------------------------
// Handles of SetupAPI device information sets (HDEVINFO), HID preparsed data and the
// SP_DEVINFO_DATA records the system does not read are plain pointers here.

template <class Imza>
using islev = GecikmeliIslev<Imza>;

// setupapi.dll
inline constinit islev<void*(WINAPI*)(const guid*, LPCWSTR, HWND, DWORD)> SetupDiGetClassDevsW{L"setupapi.dll",
                                                                                               "SetupDiGetClassDevsW"};
inline constinit islev<BOOL(WINAPI*)(void*, void*, const guid*, DWORD, spDeviceInterfaceData*)>
    SetupDiEnumDeviceInterfaces{L"setupapi.dll", "SetupDiEnumDeviceInterfaces"};
inline constinit islev<BOOL(WINAPI*)(void*, spDeviceInterfaceData*, void*, DWORD, DWORD*, void*)>
    SetupDiGetDeviceInterfaceDetailW{L"setupapi.dll", "SetupDiGetDeviceInterfaceDetailW"};
inline constinit islev<BOOL(WINAPI*)(void*)> SetupDiDestroyDeviceInfoList{L"setupapi.dll",
                                                                          "SetupDiDestroyDeviceInfoList"};

// hid.dll
inline constinit islev<void(WINAPI*)(guid*)> HidD_GetHidGuid{L"hid.dll", "HidD_GetHidGuid"};
inline constinit islev<BOOLEAN(WINAPI*)(HANDLE, void**)> HidD_GetPreparsedData{L"hid.dll", "HidD_GetPreparsedData"};
inline constinit islev<BOOLEAN(WINAPI*)(void*)> HidD_FreePreparsedData{L"hid.dll", "HidD_FreePreparsedData"};
inline constinit islev<LONG(WINAPI*)(void*, hidpCaps*)> HidP_GetCaps{L"hid.dll", "HidP_GetCaps"};
inline constinit islev<BOOLEAN(WINAPI*)(HANDLE, void*, ULONG)> HidD_GetProductString{L"hid.dll",
                                                                                     "HidD_GetProductString"};

// ole32.dll
inline constinit islev<HRESULT(WINAPI*)(void*, DWORD)> CoInitializeEx{L"ole32.dll", "CoInitializeEx"};
inline constinit islev<void(WINAPI*)(void*)> CoTaskMemFree{L"ole32.dll", "CoTaskMemFree"};

// shell32.dll
inline constinit islev<HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT)> ShellExecuteW{
    L"shell32.dll", "ShellExecuteW"};
inline constinit islev<BOOL(WINAPI*)(DWORD, notifyIconData*)> Shell_NotifyIconW{L"shell32.dll", "Shell_NotifyIconW"};

// kernel32.dll
inline constinit islev<BOOL(WINAPI*)(HANDLE, LPOVERLAPPED)> CancelIoEx{L"kernel32.dll", "CancelIoEx"};
inline constinit islev<HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)> CreateFileW{
    L"kernel32.dll", "CreateFileW"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)> ReadFile{L"kernel32.dll",
                                                                                             "ReadFile"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)> WriteFile{L"kernel32.dll",
                                                                                               "WriteFile"};
inline constinit islev<HMODULE(WINAPI*)(LPCWSTR)> GetModuleHandleW{L"kernel32.dll", "GetModuleHandleW"};
inline constinit islev<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR)> CreateMutexW{L"kernel32.dll",
                                                                                           "CreateMutexW"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, dcb*)> GetCommState{L"kernel32.dll", "GetCommState"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, dcb*)> SetCommState{L"kernel32.dll", "SetCommState"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, commTimeouts*)> SetCommTimeouts{L"kernel32.dll", "SetCommTimeouts"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, DWORD)> PurgeComm{L"kernel32.dll", "PurgeComm"};
inline constinit islev<BOOL(WINAPI*)(HANDLE, LPDWORD, LPCOMSTAT)> ClearCommError{L"kernel32.dll", "ClearCommError"};

// user32.dll
inline constinit islev<ATOM(WINAPI*)(const wndClassEx*)> RegisterClassExW{L"user32.dll", "RegisterClassExW"};
inline constinit islev<HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                     LPVOID)>
    CreateWindowExW{L"user32.dll", "CreateWindowExW"};
inline constinit islev<LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM)> DefWindowProcW{L"user32.dll", "DefWindowProcW"};
inline constinit islev<BOOL(WINAPI*)(winMsg*, HWND, UINT, UINT)> GetMessageW{L"user32.dll", "GetMessageW"};
inline constinit islev<BOOL(WINAPI*)(const winMsg*)> TranslateMessage{L"user32.dll", "TranslateMessage"};
inline constinit islev<LRESULT(WINAPI*)(const winMsg*)> DispatchMessageW{L"user32.dll", "DispatchMessageW"};
inline constinit islev<BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM)> PostMessageW{L"user32.dll", "PostMessageW"};
inline constinit islev<void(WINAPI*)(int)> PostQuitMessage{L"user32.dll", "PostQuitMessage"};
inline constinit islev<BOOL(WINAPI*)(HWND, int)> ShowWindow{L"user32.dll", "ShowWindow"};
inline constinit islev<BOOL(WINAPI*)(HWND)> DestroyWindow{L"user32.dll", "DestroyWindow"};
inline constinit islev<BOOL(WINAPI*)(HWND, rect*)> GetClientRect{L"user32.dll", "GetClientRect"};
inline constinit islev<BOOL(WINAPI*)(HWND, HWND, int, int, int, int, UINT)> SetWindowPos{L"user32.dll", "SetWindowPos"};
inline constinit islev<LONG_PTR(WINAPI*)(HWND, int, LONG_PTR)> SetWindowLongPtrW{L"user32.dll", "SetWindowLongPtrW"};
inline constinit islev<LONG_PTR(WINAPI*)(HWND, int)> GetWindowLongPtrW{L"user32.dll", "GetWindowLongPtrW"};
inline constinit islev<HMONITOR(WINAPI*)(HWND, DWORD)> MonitorFromWindow{L"user32.dll", "MonitorFromWindow"};
inline constinit islev<BOOL(WINAPI*)(HMONITOR, monitorBilgi*)> GetMonitorInfoW{L"user32.dll", "GetMonitorInfoW"};
inline constinit islev<HICON(WINAPI*)(HINSTANCE, LPCWSTR)> LoadIconW{L"user32.dll", "LoadIconW"};
inline constinit islev<HCURSOR(WINAPI*)(HINSTANCE, LPCWSTR)> LoadCursorW{L"user32.dll", "LoadCursorW"};
inline constinit islev<BOOL(WINAPI*)(HWND)> SetForegroundWindow{L"user32.dll", "SetForegroundWindow"};
inline constinit islev<HMENU(WINAPI*)(HWND, BOOL)> GetSystemMenu{L"user32.dll", "GetSystemMenu"};
inline constinit islev<DWORD(WINAPI*)(HMENU, UINT, UINT)> CheckMenuItem{L"user32.dll", "CheckMenuItem"};
inline constinit islev<BOOL(WINAPI*)(HMENU, UINT, UINT)> EnableMenuItem{L"user32.dll", "EnableMenuItem"};
inline constinit islev<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT)> SetProcessDpiAwarenessContext{
    L"user32.dll", "SetProcessDpiAwarenessContext"};
inline constinit islev<BOOL(WINAPI*)(winMsg*, HWND, UINT, UINT, UINT)> PeekMessageW{L"user32.dll", "PeekMessageW"};
inline constinit islev<int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT)> MessageBoxW{L"user32.dll", "MessageBoxW"};
inline constinit islev<HMENU(WINAPI*)()> CreatePopupMenu{L"user32.dll", "CreatePopupMenu"};
inline constinit islev<BOOL(WINAPI*)(HMENU, UINT, UINT_PTR, LPCWSTR)> AppendMenuW{L"user32.dll", "AppendMenuW"};
inline constinit islev<BOOL(WINAPI*)(HMENU, UINT, int, int, int, HWND, const rect*)> TrackPopupMenu{L"user32.dll",
                                                                                                    "TrackPopupMenu"};
inline constinit islev<BOOL(WINAPI*)(HMENU)> DestroyMenu{L"user32.dll", "DestroyMenu"};
inline constinit islev<BOOL(WINAPI*)(nokta*)> GetCursorPos{L"user32.dll", "GetCursorPos"};
inline constinit islev<BOOL(WINAPI*)(HWND)> IsWindowVisible{L"user32.dll", "IsWindowVisible"};
inline constinit islev<BOOL(WINAPI*)(HWND)> IsIconic{L"user32.dll", "IsIconic"};

// WebView2Loader.dll, beside the program: the runtime's environment (its last argument is the
// completion handler). Bound at the first call from the program folder of that moment.
inline constinit islev<HRESULT(WINAPI*)(const char16_t*, const char16_t*, void*, void*)>
    CreateCoreWebView2EnvironmentWithOptions{L"WebView2Loader.dll", "CreateCoreWebView2EnvironmentWithOptions",
                                             programIslevBul};

// advapi32.dll
inline constinit islev<LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY)> RegOpenKeyExW{L"advapi32.dll",
                                                                                            "RegOpenKeyExW"};
inline constinit islev<LSTATUS(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD)> RegEnumValueW{
    L"advapi32.dll", "RegEnumValueW"};
inline constinit islev<LSTATUS(WINAPI*)(HKEY)> RegCloseKey{L"advapi32.dll", "RegCloseKey"};

// dwmapi.dll
inline constinit islev<HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD)> DwmSetWindowAttribute{L"dwmapi.dll",
                                                                                            "DwmSetWindowAttribute"};

}  // namespace winapi
