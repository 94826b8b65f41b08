#include "core/winapi_windows.hpp"

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/tutamac_windows.hpp"

namespace winapi {

FARPROC islevBul(const wchar_t* dll, const char* ad) noexcept {
    // Only the system folder is searched, so a DLL of the same name beside the program is
    // never picked up. Windows 7 without its loader update refuses the flag; it then gets the
    // ordinary search.
    ModulTutamaci m(LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!m && GetLastError() == ERROR_INVALID_PARAMETER) m.sifirla(LoadLibraryW(dll));
    if (!m) return nullptr;
    FARPROC f = GetProcAddress(m.al(), ad);
    // Kept for the life of the process when the export is there: the bound procedure points into it.
    if (f) m.birak();
    return f;
}

FARPROC programIslevBul(const wchar_t* dll, const char* ad) noexcept {
    try {
        auto yol = w(yolBirlestir(programKlasoru, utf8(std::u16string_view(reinterpret_cast<const char16_t*>(dll)))));
        // The DLL's own dependencies are looked for beside it.
        ModulTutamaci m(LoadLibraryExW(reinterpret_cast<LPCWSTR>(yol.ptr()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!m) return nullptr;
        FARPROC f = GetProcAddress(m.al(), ad);
        if (f) m.birak();  // kept for the life of the process, as above
        return f;
    } catch (...) {
        // Only an allocation can throw here: the procedure is then reported missing.
        return nullptr;
    }
}

}  // namespace winapi
