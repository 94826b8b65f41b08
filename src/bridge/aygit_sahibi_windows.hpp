#pragma once
// The handle kinds of this room's Windows files: the one place where they are closed.
#include "bridge/aygit_sahibi.hpp"
#include "core/winapi_windows.hpp"

struct tutamacTuru {  // a device or file handle
    using T = HANDLE;
    static HANDLE bos() { return INVALID_HANDLE_VALUE; }
    static bool gecerli(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool kapat(HANDLE h) { return winapi::CloseHandle(h).value_or(FALSE) != FALSE; }
};
using AygitTutamaci = AygitSahibi<tutamacTuru>;

struct anahtarTuru {  // a registry key
    using T = HKEY;
    static HKEY bos() { return nullptr; }
    static bool gecerli(HKEY k) { return k != nullptr; }
    static bool kapat(HKEY k) { return winapi::RegCloseKey(k).value_or(1) == ERROR_SUCCESS; }
};
using KayitAnahtari = AygitSahibi<anahtarTuru>;

struct kumeTuru {  // a SetupAPI device information set
    using T = void*;
    static void* bos() { return nullptr; }
    static bool gecerli(void* k) { return k != nullptr && k != INVALID_HANDLE_VALUE; }
    static bool kapat(void* k) { return winapi::SetupDiDestroyDeviceInfoList(k).value_or(FALSE) != FALSE; }
};
using AygitKumesi = AygitSahibi<kumeTuru>;

struct onIslenmisTuru {  // a HID device's preparsed data
    using T = void*;
    static void* bos() { return nullptr; }
    static bool gecerli(void* p) { return p != nullptr; }
    static bool kapat(void* p) { return winapi::HidD_FreePreparsedData(p).value_or(FALSE) != FALSE; }
};
using OnIslenmisVeri = AygitSahibi<onIslenmisTuru>;
