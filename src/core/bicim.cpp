#include "core/bicim.hpp"

#include <cstdio>

std::string BicimDegeri::varsayilan() const {
    switch (tur) {
        case Tur::Metin: return metin;
        case Tur::Sayi: return std::to_string(sayi);
        case Tur::Bayrak: return sayi ? "true" : "false";
        case Tur::Ondalik: {
            char b[64];
            std::snprintf(b, sizeof b, "%g", ondalik);
            return b;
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
            case 's': sonuc += it->yazi(); break;
            case 'd': sonuc += it->tamsayi(); break;
            default: sonuc += it->varsayilan(); break;
        }
        ++it;
    }
    return sonuc;
}
