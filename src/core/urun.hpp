#pragma once
// Product catalogue and build identity.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/gorev.hpp"

struct Urun {
    std::string Kod;
    std::string Ad;
    std::string Aciklama;
    std::string Kip;         // "yerel" or "bulut"
    std::string BulutAdres;  // ends in "/"; empty for local products
    std::string Renk;        // "#rrggbb"
    bool Kiosk = false;
    bool TamEkran = false;
    std::string Baslangic;   // start path after BulutAdres
    bool Tepside = false;
    std::string Klasor;
};

// Fixed per executable at build time (each product's own urun_kodu.cpp; the tests set their own).
extern const char* urunKodu;

inline constexpr std::string_view programSurumu = "2.2.0";

const std::map<std::string, Urun>& katalog();
// The row of a code; the "nakro" row when there is none.
Urun urunBul(std::string_view kod);
// The current product, looked up anew at every call.
Urun urun();

// A NUL-terminated UTF-16 buffer for a Windows call; a text holding NUL gives no buffer.
class GenisMetin {
public:
    explicit GenisMetin(std::string_view s);
    // Null when the text held a NUL character.
    const char16_t* ptr() const { return tampon ? tampon->c_str() : nullptr; }

private:
    std::optional<std::u16string> tampon;
};
inline GenisMetin w(std::string_view s) { return GenisMetin(s); }

// The application window's class name.
extern const std::u16string pencereSinifi;

// A request that the application window close so that the program ends (room for one).
extern Kuyruk<Bos> cikisIstegi;
