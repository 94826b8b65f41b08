#pragma once
// Puts the stand-in browser where the program looks for a browser (first on PATH on Linux,
// the Edge path under "ProgramFiles(x86)" on Windows) and reads back what it was given.
#include <string>
#include <vector>

#include "ortak/yardimci.hpp"

// Platform parts: place the stand-in below `klasor` and point the lookup at it (the old
// environment value kept in `eski`), undo it, or leave no browser to be found.
void vekilYerlestir(const std::string& klasor, std::string& eski);
void vekilGeriAl(const std::string& eski);
void vekilKaldir(const std::string& klasor);

class TarayiciVekili {
public:
    TarayiciVekili();
    ~TarayiciVekili();
    // The stand-in exits at once with this code instead of waiting to be killed.
    void cikisKodu(int kod);
    // The arguments of its last start (empty before it has started).
    std::vector<std::string> argumanlar() const;
    // The ids its starts recorded, each a whole line: an id is never matched as a part of
    // another, since the system gives out low numbers again.
    std::vector<long long> kimlikler() const;
    std::string kayitDosyasi() const { return klasor / "kayit.txt"; }
    // Removes it, so that no browser is found.
    void kaldir();

private:
    GeciciKlasor klasor;
    std::string eskiDeger;
};
