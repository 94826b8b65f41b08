#pragma once
// The console's own operations and their helpers (exposed for the tests).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/islemler.hpp"
#include "core/hata.hpp"

struct IslemTanimi {
    std::string ad;
    IslemIsleyici isleyici;
    bool girisGerekir = false;
};

// Grows by one whenever an operation other than "bilgi" ends, so "bilgi" can tell that what it
// looked at may have changed in this process.
uint64_t islemNesli();

// "bilgi", "bilesen-hazirla", "baslat", "kiosk", "gunlukler".
std::vector<IslemTanimi> durumIslemleri();
// "firma-kur", "yedek", "veri-aktar", "vt-denetle"; one of them runs at a time.
std::vector<IslemTanimi> veriIslemleri();

// The full path of the "*.log" file whose name sorts last in the folder; empty when none.
std::string sonGunluk(std::string_view klasor);
// The last n lines of a file, without the line feeds at its end; empty when it cannot be read.
std::string kuyruk(std::string_view yol, size_t n);
// Copies through "<hedef>.kopya", flushed to disk and renamed over the destination, so that
// the destination is either the old file or the whole copy.
HataVar dosyaKopyala(std::string_view kaynak, std::string_view hedef);
// Unicode characters of a UTF-8 text; each byte of an invalid sequence counts as one.
size_t karakterSayisi(std::string_view s);
