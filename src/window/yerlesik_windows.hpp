#pragma once
// Windows-only helpers of the embedded window that tests reach.
#include <cstddef>
#include <string_view>

// Writes `metin` into a fixed UTF-16 array of a Windows record with its closing NUL, cut to fit
// (before a surrogate pair, never through it); a text holding a NUL leaves the array unchanged.
void utf16KopyalaIc(wchar_t* hedef, size_t birim, std::string_view metin);
template <size_t N>
void utf16Kopyala(wchar_t (&hedef)[N], std::string_view metin) {
    utf16KopyalaIc(hedef, N, metin);
}
