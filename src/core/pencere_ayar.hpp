#pragma once
// The window settings record passed by the drivers and the console to the window layer.
#include <string>

struct PencereAyar {
    std::string Adres;
    std::string Profil;  // "uygulama" or "sihirbaz"
    std::string Baslik;  // empty: the product's Ad
    bool TamEkr = false;
    bool Kiosk = false;
    int Genislik = 0;  // 0: 1366 x 820
    int Yukseklik = 0;
};
