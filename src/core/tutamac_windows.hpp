#pragma once
// The Windows handle kinds, one owner each. Windows only: include it from *_windows.cpp files.
#include <winsock2.h>
// winsock2.h before windows.h
#include <windows.h>
#include <winhttp.h>

#include "core/tutamac.hpp"
#include "core/winapi_windows.hpp"

namespace windowsIc {
inline bool nesneKapat(HANDLE h) noexcept { return CloseHandle(h) != 0; }
inline HANDLE gecersiz() noexcept { return INVALID_HANDLE_VALUE; }
inline bool aramaKapat(HANDLE h) noexcept { return FindClose(h) != 0; }
inline bool modulBirak(HMODULE m) noexcept { return FreeLibrary(m) != 0; }
inline bool soketKapat(SOCKET s) noexcept { return ::closesocket(s) == 0; }
inline bool internetKapat(HINTERNET h) noexcept { return WinHttpCloseHandle(h) != 0; }
inline bool anahtarKapat(HKEY k) noexcept { return winapi::RegCloseKey(k).value_or(~0L) == ERROR_SUCCESS; }
inline bool aygitKumesiKapat(void* k) noexcept { return winapi::SetupDiDestroyDeviceInfoList(k).value_or(FALSE); }
inline bool hidVerisiBirak(void* p) noexcept { return winapi::HidD_FreePreparsedData(p).value_or(FALSE); }
}  // namespace windowsIc

// Kernel objects that report "none" as null: events, processes, threads, pipes.
using NesneTutamaci = Tutamac<HANDLE, windowsIc::nesneKapat, nullptr>;
// What CreateFileW opens; it reports "none" as INVALID_HANDLE_VALUE.
using DosyaTutamaci = Tutamac<HANDLE, windowsIc::nesneKapat, windowsIc::gecersiz>;
// A FindFirstFileW search; "none" is INVALID_HANDLE_VALUE.
using AramaTutamaci = Tutamac<HANDLE, windowsIc::aramaKapat, windowsIc::gecersiz>;
using ModulTutamaci = Tutamac<HMODULE, windowsIc::modulBirak, nullptr>;
using SoketTutamaci = Tutamac<SOCKET, windowsIc::soketKapat, INVALID_SOCKET>;
using WinHttpTutamaci = Tutamac<HINTERNET, windowsIc::internetKapat, nullptr>;
using AnahtarTutamaci = Tutamac<HKEY, windowsIc::anahtarKapat, nullptr>;
// A SetupAPI device information set (HDEVINFO); "none" is INVALID_HANDLE_VALUE.
using AygitKumesiTutamaci = Tutamac<void*, windowsIc::aygitKumesiKapat, windowsIc::gecersiz>;
// A HID device's preparsed data.
using HidVerisiTutamaci = Tutamac<void*, windowsIc::hidVerisiBirak, nullptr>;
