#include "core/surec.hpp"

Sonuc<SurecSonucu> komutCalistir(const SurecAyar& ayar) {
    auto s = surecBaslat(ayar);
    if (!s) return hataDon(s.error());
    (*s)->bekle();  // a non-zero exit is told by the code, not as a failure
    SurecSonucu o;
    o.cikisKodu = (*s)->cikisKodu().value_or(-1);
    o.cikti = (*s)->cikti();
    o.hataCikti = (*s)->hataCikti();
    return o;
}
