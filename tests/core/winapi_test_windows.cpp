// clang-format off
#include <windows.h>  // before the other system headers, which need its types
#include <dwmapi.h>
#include <hidsdi.h>  // before hidpi.h, which needs the usage types it brings
#include <hidpi.h>
#include <objbase.h>
#include <setupapi.h>
#include <shellapi.h>
// clang-format on
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/winapi_windows.hpp"

namespace {

// ---- our records against the system's own structures (compile time) ----------------

#define AYNI_BOY(bizim, onlarin) static_assert(sizeof(winapi::bizim) == sizeof(onlarin), #bizim)
// Size alone would miss two swapped fields of equal width; comparing offsets catches that. The
// message names the pair, for example "rect.Sol".
#define AYNI_YER(bizim, alan, onlarin, onlarinAlan) \
    static_assert(offsetof(winapi::bizim, alan) == offsetof(onlarin, onlarinAlan), #bizim "." #alan)

// Four fields of one width: swapping Sol and Ust would keep the size, so each edge is pinned by
// its offset.
AYNI_BOY(rect, RECT);
AYNI_YER(rect, Sol, RECT, left);
AYNI_YER(rect, Ust, RECT, top);
AYNI_YER(rect, Sag, RECT, right);
AYNI_YER(rect, Alt, RECT, bottom);

AYNI_BOY(nokta, POINT);
AYNI_YER(nokta, X, POINT, x);
AYNI_YER(nokta, Y, POINT, y);

// D is compared only by where it starts; together with the equal total size this also bounds its
// length.
AYNI_BOY(guid, GUID);
AYNI_YER(guid, A, GUID, Data1);
AYNI_YER(guid, B, GUID, Data2);
AYNI_YER(guid, C, GUID, Data3);
AYNI_YER(guid, D, GUID, Data4);

AYNI_BOY(winMsg, MSG);
AYNI_YER(winMsg, Hwnd, MSG, hwnd);
AYNI_YER(winMsg, Message, MSG, message);
AYNI_YER(winMsg, WParam, MSG, wParam);
AYNI_YER(winMsg, LParam, MSG, lParam);
AYNI_YER(winMsg, Time, MSG, time);
AYNI_YER(winMsg, Pt, MSG, pt);

// Pointers and 32-bit fields alternate here, so a field of the wrong width can move all that
// follow. The system reads this record directly when a class is registered.
AYNI_BOY(wndClassEx, WNDCLASSEXW);
AYNI_YER(wndClassEx, Boyut, WNDCLASSEXW, cbSize);
AYNI_YER(wndClassEx, Stil, WNDCLASSEXW, style);
AYNI_YER(wndClassEx, WndProc, WNDCLASSEXW, lpfnWndProc);
AYNI_YER(wndClassEx, ClsExtra, WNDCLASSEXW, cbClsExtra);
AYNI_YER(wndClassEx, WndExtra, WNDCLASSEXW, cbWndExtra);
AYNI_YER(wndClassEx, Ornek, WNDCLASSEXW, hInstance);
AYNI_YER(wndClassEx, Ikon, WNDCLASSEXW, hIcon);
AYNI_YER(wndClassEx, Imlec, WNDCLASSEXW, hCursor);
AYNI_YER(wndClassEx, Arka, WNDCLASSEXW, hbrBackground);
AYNI_YER(wndClassEx, Menu, WNDCLASSEXW, lpszMenuName);
AYNI_YER(wndClassEx, Ad, WNDCLASSEXW, lpszClassName);
AYNI_YER(wndClassEx, KucukIkon, WNDCLASSEXW, hIconSm);

AYNI_BOY(monitorBilgi, MONITORINFO);
AYNI_YER(monitorBilgi, Boyut, MONITORINFO, cbSize);
AYNI_YER(monitorBilgi, Ekran, MONITORINFO, rcMonitor);
AYNI_YER(monitorBilgi, Calisma, MONITORINFO, rcWork);
AYNI_YER(monitorBilgi, Bayrak, MONITORINFO, dwFlags);

AYNI_BOY(notifyIconData, NOTIFYICONDATAW);
AYNI_YER(notifyIconData, Boyut, NOTIFYICONDATAW, cbSize);
AYNI_YER(notifyIconData, Hwnd, NOTIFYICONDATAW, hWnd);
AYNI_YER(notifyIconData, Kimlik, NOTIFYICONDATAW, uID);
AYNI_YER(notifyIconData, Bayrak, NOTIFYICONDATAW, uFlags);
AYNI_YER(notifyIconData, GeriCagriMesaj, NOTIFYICONDATAW, uCallbackMessage);
AYNI_YER(notifyIconData, Ikon, NOTIFYICONDATAW, hIcon);
AYNI_YER(notifyIconData, Ipucu, NOTIFYICONDATAW, szTip);
AYNI_YER(notifyIconData, Durum, NOTIFYICONDATAW, dwState);
AYNI_YER(notifyIconData, DurumM, NOTIFYICONDATAW, dwStateMask);
AYNI_YER(notifyIconData, Bilgi, NOTIFYICONDATAW, szInfo);
// uVersion shares a union with uTimeout in the system structure, so this one offset covers both
// uses of the field.
AYNI_YER(notifyIconData, SurumVeyaSure, NOTIFYICONDATAW, uVersion);
AYNI_YER(notifyIconData, BilgiBaslik, NOTIFYICONDATAW, szInfoTitle);
AYNI_YER(notifyIconData, BilgiBayrak, NOTIFYICONDATAW, dwInfoFlags);
AYNI_YER(notifyIconData, Guid, NOTIFYICONDATAW, guidItem);
AYNI_YER(notifyIconData, BalonIkon, NOTIFYICONDATAW, hBalloonIcon);
// Offsets alone can miss a short array. With 127 UTF-16 units instead of 128, Ipucu would end two
// bytes early, and the padding before the 4-byte aligned Durum would hide it. Comparing the array
// sizes closes that gap.
static_assert(sizeof(winapi::notifyIconData::Ipucu) == sizeof(NOTIFYICONDATAW::szTip));
static_assert(sizeof(winapi::notifyIconData::Bilgi) == sizeof(NOTIFYICONDATAW::szInfo));
static_assert(sizeof(winapi::notifyIconData::BilgiBaslik) == sizeof(NOTIFYICONDATAW::szInfoTitle));

// DCB's flag word is a row of bit fields, which offsetof cannot name; the fields around it fix it.
AYNI_BOY(dcb, DCB);
AYNI_YER(dcb, Boyut, DCB, DCBlength);
AYNI_YER(dcb, BaudHizi, DCB, BaudRate);
AYNI_YER(dcb, Ayrilmis, DCB, wReserved);
AYNI_YER(dcb, XonSiniri, DCB, XonLim);
AYNI_YER(dcb, XoffSiniri, DCB, XoffLim);
AYNI_YER(dcb, BaytBoyu, DCB, ByteSize);
AYNI_YER(dcb, Parite, DCB, Parity);
AYNI_YER(dcb, DurmaBiti, DCB, StopBits);
AYNI_YER(dcb, XonKarakteri, DCB, XonChar);
AYNI_YER(dcb, XoffKarakteri, DCB, XoffChar);
AYNI_YER(dcb, HataKarakteri, DCB, ErrorChar);
AYNI_YER(dcb, SonKarakteri, DCB, EofChar);
AYNI_YER(dcb, OlayKarakteri, DCB, EvtChar);
AYNI_YER(dcb, Ayrilmis1, DCB, wReserved1);
// The flag word must directly follow the baud rate: BaudRate is at offset 4 and takes 4 bytes, so
// Bayraklar belongs at 8. The bits inside the word are checked at run time by the last test.
static_assert(offsetof(winapi::dcb, Bayraklar) == offsetof(DCB, BaudRate) + sizeof(DWORD));

// All five system fields are DWORDs, so any mix-up of interval, multiplier and constant would
// leave the size at 20 bytes. Only the offsets tell them apart.
AYNI_BOY(commTimeouts, COMMTIMEOUTS);
AYNI_YER(commTimeouts, OkumaAraligi, COMMTIMEOUTS, ReadIntervalTimeout);
AYNI_YER(commTimeouts, OkumaCarpani, COMMTIMEOUTS, ReadTotalTimeoutMultiplier);
AYNI_YER(commTimeouts, OkumaSabiti, COMMTIMEOUTS, ReadTotalTimeoutConstant);
AYNI_YER(commTimeouts, YazmaCarpani, COMMTIMEOUTS, WriteTotalTimeoutMultiplier);
AYNI_YER(commTimeouts, YazmaSabiti, COMMTIMEOUTS, WriteTotalTimeoutConstant);

AYNI_BOY(spDeviceInterfaceData, SP_DEVICE_INTERFACE_DATA);
AYNI_YER(spDeviceInterfaceData, Boyut, SP_DEVICE_INTERFACE_DATA, cbSize);
AYNI_YER(spDeviceInterfaceData, Sinif, SP_DEVICE_INTERFACE_DATA, InterfaceClassGuid);
AYNI_YER(spDeviceInterfaceData, Bayrak, SP_DEVICE_INTERFACE_DATA, Flags);
AYNI_YER(spDeviceInterfaceData, Ayrilmis, SP_DEVICE_INTERFACE_DATA, Reserved);

AYNI_BOY(hidpCaps, HIDP_CAPS);
AYNI_YER(hidpCaps, Kullanim, HIDP_CAPS, Usage);
AYNI_YER(hidpCaps, KullanimSayfasi, HIDP_CAPS, UsagePage);
AYNI_YER(hidpCaps, GirdiRaporBoyu, HIDP_CAPS, InputReportByteLength);
AYNI_YER(hidpCaps, CiktiRaporBoyu, HIDP_CAPS, OutputReportByteLength);
AYNI_YER(hidpCaps, OzellikRaporBoyu, HIDP_CAPS, FeatureReportByteLength);
AYNI_YER(hidpCaps, Ayrilmis, HIDP_CAPS, Reserved);
// Diger stands for the rest of the record from this field on. Its start and the equal total size
// are checked, not the counters within it.
AYNI_YER(hidpCaps, Diger, HIDP_CAPS, NumberLinkCollectionNodes);

// ---- our signatures against the system's declarations (compile time) ----------------
// Same count and order of parameters; each the same type, or both pointers to objects of the
// same size (our records), or a plain pointer where the system has a handle or an opaque record.

template <class A, class B>
constexpr bool parametreUyar() {
    if constexpr (std::is_same_v<A, B>) {
        return true;
    } else if constexpr (std::is_pointer_v<A> && std::is_pointer_v<B>) {
        using a = std::remove_cv_t<std::remove_pointer_t<A>>;
        using b = std::remove_cv_t<std::remove_pointer_t<B>>;
        // This test must come before the sizeof below, because void has no size. A void pointer on
        // either side therefore accepts any pointer, which also lets our side use one for a system
        // record whose type is incomplete. Constness is not compared on this path.
        if constexpr (std::is_void_v<a> || std::is_void_v<b>)
            return true;
        else if constexpr (std::is_pointer_v<a> && std::is_pointer_v<b>)
            return true;
        else
            return sizeof(a) == sizeof(b) &&
                   std::is_const_v<std::remove_pointer_t<A>> == std::is_const_v<std::remove_pointer_t<B>>;
    } else {
        // Values must have the identical type; equal width is not enough. On Windows unsigned int
        // and unsigned long are both 4 bytes, yet that pair is refused.
        return false;
    }
}

// Declared without a body on purpose: a pair that does not fit the specialization below, such as
// something other than a function pointer, stops the build instead of passing.
template <class Onlarin, class Bizim>
struct imza;
// Splits both function pointer types into result and parameter list, so that the lists can be
// walked in step.
template <class R1, class... A1, class R2, class... A2>
struct imza<R1(WINAPI*)(A1...), R2(WINAPI*)(A2...)> {
    // The count is compared first, in if constexpr, because expanding A1 and A2 together is
    // ill-formed when their lengths differ; the discarded branch is never instantiated. For
    // functions without parameters the fold over an empty pack is true, so only the results are
    // compared.
    static constexpr bool uyar() {
        if constexpr (sizeof...(A1) != sizeof...(A2))
            return false;
        else
            return parametreUyar<R1, R2>() && (parametreUyar<A1, A2>() && ...);
    }
};

// Takes both types through decltype, which evaluates nothing: no function is called or looked up
// here. A mismatch fails the build with the function's name as the message.
#define IMZA(ad) static_assert(imza<decltype(&::ad), decltype(winapi::ad)::Imza>::uyar(), #ad)

// The same functions, in the same order, are listed again under BULUNUR below. A new wrapper
// belongs in both lists: this one proves the signature, the other that the export exists.
IMZA(SetupDiGetClassDevsW);
IMZA(SetupDiEnumDeviceInterfaces);
IMZA(SetupDiGetDeviceInterfaceDetailW);
IMZA(SetupDiDestroyDeviceInfoList);
IMZA(HidD_GetHidGuid);
IMZA(HidD_GetPreparsedData);
IMZA(HidD_FreePreparsedData);
IMZA(HidP_GetCaps);
IMZA(HidD_GetProductString);
IMZA(CoInitializeEx);
IMZA(CoTaskMemFree);
IMZA(ShellExecuteW);
IMZA(Shell_NotifyIconW);
IMZA(CancelIoEx);
IMZA(GetModuleHandleW);
IMZA(CreateMutexW);
IMZA(GetCommState);
IMZA(SetCommState);
IMZA(SetCommTimeouts);
IMZA(PurgeComm);
IMZA(RegisterClassExW);
IMZA(CreateWindowExW);
IMZA(DefWindowProcW);
IMZA(GetMessageW);
IMZA(TranslateMessage);
IMZA(DispatchMessageW);
IMZA(PostMessageW);
IMZA(PostQuitMessage);
IMZA(ShowWindow);
IMZA(DestroyWindow);
IMZA(GetClientRect);
IMZA(SetWindowPos);
IMZA(SetWindowLongPtrW);
IMZA(GetWindowLongPtrW);
IMZA(MonitorFromWindow);
IMZA(GetMonitorInfoW);
IMZA(LoadIconW);
IMZA(LoadCursorW);
IMZA(SetForegroundWindow);
IMZA(GetSystemMenu);
IMZA(CheckMenuItem);
IMZA(EnableMenuItem);
IMZA(SetProcessDpiAwarenessContext);
IMZA(PeekMessageW);
IMZA(MessageBoxW);
IMZA(CreatePopupMenu);
IMZA(AppendMenuW);
IMZA(TrackPopupMenu);
IMZA(DestroyMenu);
IMZA(GetCursorPos);
IMZA(IsWindowVisible);
IMZA(RegOpenKeyExW);
IMZA(RegEnumValueW);
IMZA(RegCloseKey);
IMZA(DwmSetWindowAttribute);

}  // namespace

// var() binds without calling, so even PostQuitMessage or DestroyWindow can be listed without
// effect. The comparison with ad() catches a wrapper that holds the name of some other existing
// export, which var() alone would accept. Failures do not stop the test, so one run reports every
// bad name.
TEST(winapi, HerIslevDllsindeBulunur) {
    // A misspelt export name would make every call fail quietly; each must bind here.
#define BULUNUR(islev)                              \
    do {                                            \
        EXPECT_TRUE(winapi::islev.var()) << #islev; \
        EXPECT_STREQ(winapi::islev.ad(), #islev);   \
    } while (0)
    BULUNUR(SetupDiGetClassDevsW);
    BULUNUR(SetupDiEnumDeviceInterfaces);
    BULUNUR(SetupDiGetDeviceInterfaceDetailW);
    BULUNUR(SetupDiDestroyDeviceInfoList);
    BULUNUR(HidD_GetHidGuid);
    BULUNUR(HidD_GetPreparsedData);
    BULUNUR(HidD_FreePreparsedData);
    BULUNUR(HidP_GetCaps);
    BULUNUR(HidD_GetProductString);
    BULUNUR(CoInitializeEx);
    BULUNUR(CoTaskMemFree);
    BULUNUR(ShellExecuteW);
    BULUNUR(Shell_NotifyIconW);
    BULUNUR(CancelIoEx);
    BULUNUR(GetModuleHandleW);
    BULUNUR(CreateMutexW);
    BULUNUR(GetCommState);
    BULUNUR(SetCommState);
    BULUNUR(SetCommTimeouts);
    BULUNUR(PurgeComm);
    BULUNUR(RegisterClassExW);
    BULUNUR(CreateWindowExW);
    BULUNUR(DefWindowProcW);
    BULUNUR(GetMessageW);
    BULUNUR(TranslateMessage);
    BULUNUR(DispatchMessageW);
    BULUNUR(PostMessageW);
    BULUNUR(PostQuitMessage);
    BULUNUR(ShowWindow);
    BULUNUR(DestroyWindow);
    BULUNUR(GetClientRect);
    BULUNUR(SetWindowPos);
    BULUNUR(SetWindowLongPtrW);
    BULUNUR(GetWindowLongPtrW);
    BULUNUR(MonitorFromWindow);
    BULUNUR(GetMonitorInfoW);
    BULUNUR(LoadIconW);
    BULUNUR(LoadCursorW);
    BULUNUR(SetForegroundWindow);
    BULUNUR(GetSystemMenu);
    BULUNUR(CheckMenuItem);
    BULUNUR(EnableMenuItem);
    BULUNUR(SetProcessDpiAwarenessContext);
    BULUNUR(PeekMessageW);
    BULUNUR(MessageBoxW);
    BULUNUR(CreatePopupMenu);
    BULUNUR(AppendMenuW);
    BULUNUR(TrackPopupMenu);
    BULUNUR(DestroyMenu);
    BULUNUR(GetCursorPos);
    BULUNUR(IsWindowVisible);
    BULUNUR(RegOpenKeyExW);
    BULUNUR(RegEnumValueW);
    BULUNUR(RegCloseKey);
    BULUNUR(DwmSetWindowAttribute);
#undef BULUNUR
}

TEST(winapi, BagliCagrilarSistemIsleviniCalistirir) {
    // Two layers of result: has_value() says that the function was found and ran, and the value
    // inside is what the system returned. Null asks for the module of the running program.
    auto modul = winapi::GetModuleHandleW(nullptr);
    ASSERT_TRUE(modul.has_value());
    EXPECT_EQ(*modul, ::GetModuleHandleW(nullptr));
    EXPECT_EQ(winapi::GetModuleHandleW(L"kernel32.dll").value(), ::GetModuleHandleW(L"kernel32.dll"));

    // Created unnamed and not owned, so the zero-timeout wait below succeeds at once and proves
    // that the handle is a working mutex. That wait takes ownership, hence the release before the
    // close.
    auto muteks = winapi::CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_TRUE(muteks.has_value());
    // A call that ran may still have failed in the system, so the handle is checked separately
    // from the optional.
    ASSERT_NE(*muteks, nullptr);
    EXPECT_EQ(WaitForSingleObject(*muteks, 0), WAIT_OBJECT_0);
    ReleaseMutex(*muteks);
    CloseHandle(*muteks);

    // Our records go through the system call as its own structures.
    HKEY anahtar = nullptr;
    // The registry functions return their error code directly, so value() is compared with
    // ERROR_SUCCESS. A failure ends the test here, before the close could get a key that was never
    // opened.
    ASSERT_EQ(winapi::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &anahtar).value(), ERROR_SUCCESS);
    EXPECT_EQ(winapi::RegCloseKey(anahtar).value(), ERROR_SUCCESS);
    // Starts zeroed, so the values expected below can only come from the call.
    winapi::guid hid{};
    EXPECT_TRUE(winapi::HidD_GetHidGuid(&hid));  // no result: true means it ran
    EXPECT_EQ(hid.A, 0x4D1E55B2u);               // GUID_DEVINTERFACE_HID
    EXPECT_EQ(hid.B, 0xF16F);
    // D[7] is the last of the 16 bytes, so the record was filled right to its end.
    EXPECT_EQ(hid.D[7], 0x30);
    // Freeing null is defined to do nothing, so this shows only that the function was bound and
    // ran.
    EXPECT_TRUE(winapi::CoTaskMemFree(nullptr));
}

TEST(winapi, EksikIslevVeEksikDllBasarisizCagriVerir) {
    // Three ways to fail: a missing export in a DLL that exists, a missing DLL, and a missing DLL
    // behind a function without a result.
    winapi::GecikmeliIslev<DWORD(WINAPI*)(DWORD)> eksikIslev{L"kernel32.dll", "QuorvinOlmayanIslev"};
    winapi::GecikmeliIslev<DWORD(WINAPI*)(DWORD)> eksikDll{L"quorvin_olmayan_kitaplik.dll", "Bir"};
    winapi::GecikmeliIslev<void(WINAPI*)()> eksikSonucsuz{L"quorvin_olmayan_kitaplik.dll", "Iki"};
    for (int i = 0; i < 2; ++i) {  // the failure is kept, the second call fails the same way
        EXPECT_FALSE(eksikIslev(7).has_value());
        EXPECT_FALSE(eksikDll(7).has_value());
        // A function without a result reports through a plain bool, so there is no optional to
        // ask.
        EXPECT_FALSE(eksikSonucsuz());
    }
    // Asking after the failed calls must give the same answer as the calls did, with no address
    // left behind.
    EXPECT_FALSE(eksikIslev.var());
    EXPECT_FALSE(eksikDll.var());
    EXPECT_EQ(eksikIslev.adres(), nullptr);
}

TEST(winapi, EsZamanliIlkCagrilarGuvenli) {
    constexpr int isparcik = 32;
    for (int tur = 0; tur < 20; ++tur) {
        SCOPED_TRACE(tur);
        // Fresh objects each round, so that every round races on the first call.
        auto var = std::make_unique<winapi::GecikmeliIslev<DWORD(WINAPI*)()>>(L"kernel32.dll", "GetCurrentProcessId");
        auto yok = std::make_unique<winapi::GecikmeliIslev<DWORD(WINAPI*)()>>(L"kernel32.dll", "QuorvinOlmayanIslev");
        // Holds the threads back until all of them exist. Without it the early ones could finish
        // the first lookup before the late ones start, and there would be little to race.
        std::atomic<bool> basla{false};
        std::atomic<int> dogru{0}, bos{0};
        std::vector<std::thread> isler;
        for (int i = 0; i < isparcik; ++i) {
            // Captures by reference, which holds because the threads are joined before this
            // round's objects go away.
            isler.emplace_back([&] {
                while (!basla.load(std::memory_order_acquire)) std::this_thread::yield();
                auto pid = (*var)();
                // The optional is tested before it is read, so a failed binding counts as a miss
                // instead of reading an empty value. The process id is the same in every thread,
                // which gives all of them one right answer.
                if (pid && *pid == ::GetCurrentProcessId()) ++dogru;
                if (!(*yok)()) ++bos;
            });
        }
        // Opens the gate; this release store pairs with the acquire load in the waiting loop.
        basla.store(true, std::memory_order_release);
        // All threads must be done before the counters are compared and before var and yok are
        // destroyed.
        for (auto& t : isler) t.join();
        // Every thread must get through: 32 right ids and 32 empty results in each round. A single
        // thread that saw a half-finished binding would lower one of the counts.
        EXPECT_EQ(dogru.load(), isparcik);
        EXPECT_EQ(bos.load(), isparcik);
    }
}

TEST(winapi, DcbBayrakBitleriSistemAlanlarinaDuser) {
    // The bits are set through the system's own field names, so the compiler's bit field layout
    // decides where they land.
    DCB d{};
    d.fBinary = 1;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    winapi::dcb bizim{};
    // Copies the raw bytes; the compile-time size check on dcb ensures that the copy fits exactly.
    std::memcpy(&bizim, &d, sizeof d);
    EXPECT_EQ(bizim.Bayraklar, winapi::dcbIkili | winapi::dcbDtrEtkin | winapi::dcbRtsEtkin);
    // Binary mode is bit 0 (0x1), the DTR field starts at bit 4 (0x10) and the RTS field at bit 12
    // (0x1000). Both control fields hold the value 1, which gives 0x1011 in total.
    EXPECT_EQ(bizim.Bayraklar, 0x1011u);
}
