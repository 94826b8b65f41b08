#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/klasor_ic.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"

std::string veriKoku() {
    if (auto k = ortamDegeri("LOCALAPPDATA"); !k.empty()) return k;
    if (auto k = ortamDegeri("XDG_DATA_HOME"); !k.empty()) return k;
    return yolBirlestir(evKlasoru(), ".local", "share");
}

std::string phpProgramAdi() { return "php"; }

std::string phpYoldaki() { return yolundaBul("php"); }
