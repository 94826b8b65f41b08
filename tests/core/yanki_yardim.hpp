#pragma once
// Starting the echo fixture (tests/fixtures/yanki.cpp) from the core suites.
#include <string>
#include <vector>

#include "core/surec.hpp"
#include "ortak/yardimci.hpp"

inline SurecAyar yankiAyar(std::vector<std::string> komutlar, bool yakala = true) {
    SurecAyar a;
    a.program = fiksturYolu("yanki");
    a.argumanlar = std::move(komutlar);
    a.ciktiYakala = yakala;
    a.hataYakala = yakala;
    return a;
}

// Runs the fixture to its end; fails the test when it cannot start.
inline SurecSonucu yankiCalistir(const SurecAyar& a) {
    auto s = komutCalistir(a);
    if (!s) {
        ADD_FAILURE() << "yanki başlatılamadı: " << s.error().metin;
        return {};
    }
    return *s;
}
