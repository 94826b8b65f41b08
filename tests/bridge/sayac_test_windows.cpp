// clang-format off
#include <windows.h>
#include <tlhelp32.h>  // needs the types of windows.h
// clang-format on

#include <chrono>
#include <thread>

#include "sayac.hpp"

int izlekSayisi() {
    // The snapshot takes in the threads of the whole system whatever process id is passed, so the
    // loop keeps those owned by this process. Thread32First fails unless dwSize is set beforehand.
    HANDLE s = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (s == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    int n = 0;
    DWORD ben = GetCurrentProcessId();
    for (BOOL ok = Thread32First(s, &e); ok; ok = Thread32Next(s, &e))
        if (e.th32OwnerProcessID == ben) ++n;
    CloseHandle(s);
    return n;
}

int acikTutamacSayisi() {
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return static_cast<int>(n);
}
