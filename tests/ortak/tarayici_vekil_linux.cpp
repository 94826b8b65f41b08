#include <unistd.h>

#include "core/dosya.hpp"
#include "core/ortam.hpp"
#include "ortak/tarayici_vekil.hpp"

void vekilYerlestir(const std::string& klasor, std::string& eski) {
    auto bin = yolBirlestir(klasor, "bin");
    klasorOlustur(bin);
    ::symlink(fiksturYolu("tarayici_vekil").c_str(), yolBirlestir(bin, "chromium").c_str());
    eski = ortamDegeri("PATH");
    ortamAyarla("PATH", bin + ":" + eski);
}

void vekilGeriAl(const std::string& eski) { ortamAyarla("PATH", eski); }

void vekilKaldir(const std::string& klasor) {
    // Real browsers may be installed: leave PATH with nothing on it.
    auto bos = yolBirlestir(klasor, "bos");
    klasorOlustur(bos);
    ortamAyarla("PATH", bos);
}
