/*
 * Reads the DNS host name as UTF-8; the installer needs no preparation here.
 */
#include <windows.h>

#include "console/guncelle.hpp"
#include "core/metin.hpp"

std::string bilgisayarAdi() {
    wchar_t ad[256] = {};
    DWORD n = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, ad, &n)) return {};
    // On success n excludes the terminating null.
    return utf8(std::u16string_view(reinterpret_cast<const char16_t*>(ad), n));
}

HataVar kurulumHazirla(const std::string&) { return std::nullopt; }
