/*
 * Reads and changes the process environment through the wide Windows calls, converting with genis
 * on the way in and dar on the way out. ortamDegeri builds on ortamVarsa and drops the difference
 * between unset and empty.
 */
#include "core/ortam.hpp"
#include "core/sistem_ic.hpp"
#include "core/windows_ic.hpp"

using windowsIc::dar;
using windowsIc::genis;

std::string ortamDegeri(std::string_view ad) { return ortamVarsa(ad).value_or(std::string()); }

std::optional<std::string> ortamVarsa(std::string_view ad) {
    auto g = genis(ad);
    std::wstring b(256, L'\0');
    while (true) {
        // Cleared first, or an old ERROR_ENVVAR_NOT_FOUND could make an empty variable look unset.
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(g.c_str(), b.data(), static_cast<DWORD>(b.size()));
        if (n == 0) {
            // 0 is also the length of a variable that is set but empty.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // On success n leaves out the terminator. A 300-character value first returns 301, then
        // 300 with the enlarged buffer; the loop also covers a value that grows between calls.
        if (n < b.size()) return dar(std::wstring_view(b.data(), n));
        b.resize(n);  // n is the size needed, terminator included
    }
}

void ortamAyarla(std::string_view ad, std::string_view deger) {
    SetEnvironmentVariableW(genis(ad).c_str(), genis(deger).c_str());
}

void ortamSil(std::string_view ad) { SetEnvironmentVariableW(genis(ad).c_str(), nullptr); }

std::vector<std::string> ortamListesi() {
    std::vector<std::string> o;
    wchar_t* blok = GetEnvironmentStringsW();
    if (!blok) return o;
    // Entries lie end to end, each closed by a NUL, and an empty one ends the block.
    for (const wchar_t* p = blok; *p;) {
        std::wstring_view g(p);
        o.push_back(dar(g));
        p += g.size() + 1;
    }
    FreeEnvironmentStringsW(blok);
    return o;
}

bool yoneticiMi() { return false; }

bool sistemIc::ortamAdiAyni(std::string_view a, std::string_view b) {
    auto ga = genis(a), gb = genis(b);
    return CompareStringOrdinal(ga.data(), static_cast<int>(ga.size()), gb.data(), static_cast<int>(gb.size()), TRUE) ==
           CSTR_EQUAL;
}
