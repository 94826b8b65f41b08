#include "core/bicim.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string BicimDegeri::varsayilan() const {
    switch (tur) {
        case Tur::Metin:
            return metin;
        case Tur::Sayi:
            return std::to_string(sayi);
        case Tur::Bayrak:
            return sayi ? "true" : "false";
        case Tur::Ondalik: {
            // Shortest text that reads back as the same number ("%g" kept only 6 digits);
            // exponent form below 1e-4 and from 1e6 on.
            if (std::isnan(ondalik)) return "NaN";
            if (std::isinf(ondalik)) return ondalik > 0 ? "+Inf" : "-Inf";
            char b[64];
            auto r = std::to_chars(b, b + sizeof b, ondalik, std::chars_format::scientific);
            std::string bilimsel(b, r.ptr);
            int us = std::atoi(bilimsel.c_str() + bilimsel.find('e') + 1);
            if (us < -4 || us >= 6) return bilimsel;
            r = std::to_chars(b, b + sizeof b, ondalik, std::chars_format::fixed);
            return std::string(b, r.ptr);
        }
    }
    return {};
}

std::string BicimDegeri::tamsayi() const {
    if (tur == Tur::Sayi) return std::to_string(sayi);
    return "%!d(" + varsayilan() + ")";
}

std::string BicimDegeri::yazi() const {
    if (tur == Tur::Metin) return metin;
    return "%!s(" + varsayilan() + ")";
}

std::string bicimle(std::string_view kalip, std::initializer_list<BicimDegeri> degerler) {
    std::string sonuc;
    sonuc.reserve(kalip.size() + 16 * degerler.size());
    auto it = degerler.begin();
    for (size_t i = 0; i < kalip.size(); ++i) {
        char c = kalip[i];
        if (c != '%' || i + 1 == kalip.size()) {
            sonuc += c;
            continue;
        }
        char f = kalip[++i];
        if (f == '%') {
            sonuc += '%';
            continue;
        }
        if (it == degerler.end()) {
            sonuc += "%!";
            sonuc += f;
            sonuc += "(EKSİK)";
            continue;
        }
        switch (f) {
            case 's':
                sonuc += it->yazi();
                break;
            case 'd':
                sonuc += it->tamsayi();
                break;
            default:
                sonuc += it->varsayilan();
                break;
        }
        ++it;
    }
    return sonuc;
}
