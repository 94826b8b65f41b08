#include "core/baslangic.hpp"

#include "core/bicim.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"

bool anahtarVar(const std::vector<std::string>& argumanlar, std::string_view anahtar) {
    auto aranan = harfKatla(anahtar);
    for (const auto& a : argumanlar)
        if (harfKatla(a) == aranan) return true;
    return false;
}

int girisNoktasi(const std::vector<std::string>& argumanlar) {
    if (anahtarVar(argumanlar, "--surum") || anahtarVar(argumanlar, "-v")) {
        standartCiktiyaYaz(bicim("%s %s\n", urun().Ad, programSurumu));
        return 0;
    }
    return 0;
}
