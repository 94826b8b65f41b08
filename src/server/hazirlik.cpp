#include "server/hazirlik.hpp"

Hazirlik& hazirlik = *new Hazirlik;  // never destroyed: see the header

void Hazirlik::yaz(std::string_view yeniAdim, int yeniYuzde, const HazirlikIzleyici& izleyici) {
    std::lock_guard k(kilit);
    yazKilitli(yeniAdim, yeniYuzde, izleyici);
}

void Hazirlik::yazKilitli(std::string_view yeniAdim, int yeniYuzde, const HazirlikIzleyici& izleyici) {
    adim = std::string(yeniAdim);
    yuzde = yeniYuzde;
    if (izleyici) izleyici(adim, yuzde);
}

HazirlikDurumu Hazirlik::oku() {
    std::lock_guard k(kilit);
    return {calisiyor, adim, yuzde, hataMetni, tamam};
}
