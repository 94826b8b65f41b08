#include "core/winapi_windows.hpp"

namespace winapi {

FARPROC islevBul(const wchar_t* dll, const char* ad) noexcept {
    // Only the system folder is searched, so a DLL of the same name beside the program is
    // never picked up. Windows 7 without its loader update refuses the flag; it then gets the
    // ordinary search.
    HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m && GetLastError() == ERROR_INVALID_PARAMETER) m = LoadLibraryW(dll);
    if (!m) return nullptr;
    return GetProcAddress(m, ad);
}

}  // namespace winapi
