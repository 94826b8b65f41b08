#pragma once
// Helpers shared by the Windows files of src/core: UTF-16 at the call, system error texts.
#include <windows.h>

#include <string>
#include <string_view>

#include "core/metin.hpp"
#include "core/sistem_hatasi.hpp"

namespace windowsIc {

inline std::wstring genis(std::string_view s) {
    auto u = utf16(s);
    return std::wstring(u.begin(), u.end());
}

inline std::string dar(std::wstring_view s) {
    return utf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

// The text for an error code: Turkish for the common ones, else the system's own without the
// trailing line end.
inline std::string neden(DWORD kod) {
    if (auto t = sistemHataTuru(static_cast<long>(kod))) return std::string(sistemHataMetni(*t));
    wchar_t* b = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, kod, 0, reinterpret_cast<LPWSTR>(&b), 0, nullptr);
    std::string o;
    if (n && b) {
        while (n > 0 && (b[n - 1] == L'\r' || b[n - 1] == L'\n' || b[n - 1] == L' ')) --n;
        o = dar(std::wstring_view(b, n));
    }
    if (b) LocalFree(b);
    if (o.empty()) o = "Windows hatası " + std::to_string(kod);
    return o;
}

inline std::string sonNeden() { return neden(GetLastError()); }

}  // namespace windowsIc
