#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/klasor_ic.hpp"
#include "core/ortam.hpp"

std::string veriKoku() {
    if (auto k = ortamDegeri("LOCALAPPDATA"); !k.empty()) return k;
    return yolBirlestir(evKlasoru(), "AppData", "Local");
}

std::string phpProgramAdi() { return "php.exe"; }

// Windows takes PHP only from the two "php" folders.
std::string phpYoldaki() { return {}; }
