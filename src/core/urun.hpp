#pragma once
// Product catalogue and build identity.
#include <map>
#include <string>
#include <string_view>

struct Urun {
    std::string Kod;
    std::string Ad;
    std::string Aciklama;
    std::string Kip;         // "yerel" or "bulut"
    std::string BulutAdres;  // ends in "/"; empty for local products
    std::string Renk;        // "#rrggbb"
    bool Kiosk = false;
    bool TamEkran = false;
    std::string Baslangic;  // start path after BulutAdres
    bool Tepside = false;
    std::string Klasor;
};

// Fixed per executable at build time (each product's own urun_kodu.cpp; the tests set their own).
extern const char* urunKodu;

// The project's version in CMakeLists.txt (also the version block of the executables). Each
// product executable defines its own (urun_kodu.cpp), so that a build of one product at another
// version recompiles one file; every other program takes core/surum.cpp's.
extern const std::string_view programSurumu;

const std::map<std::string, Urun>& katalog();
// The row of a code; the "nakro" row when there is none.
Urun urunBul(std::string_view kod);
// The current product, looked up anew at every call.
Urun urun();
