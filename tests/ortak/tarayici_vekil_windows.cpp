#include <windows.h>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "ortak/tarayici_vekil.hpp"

void vekilYerlestir(const std::string& klasor, std::string& eski) {
    auto hedef = yolBirlestir(klasor, "Microsoft\\Edge\\Application");
    klasorOlustur(hedef);
    auto kaynak = w(fiksturYolu("tarayici_vekil"));
    auto yeni = w(yolBirlestir(hedef, "msedge.exe"));
    CopyFileW(reinterpret_cast<LPCWSTR>(kaynak.ptr()), reinterpret_cast<LPCWSTR>(yeni.ptr()), FALSE);
    eski = ortamDegeri("ProgramFiles(x86)");
    ortamAyarla("ProgramFiles(x86)", klasor);
}

void vekilGeriAl(const std::string& eski) { ortamAyarla("ProgramFiles(x86)", eski); }

void vekilKaldir(const std::string& klasor) {
    dosyaSil(yolBirlestir(klasor, "Microsoft\\Edge\\Application\\msedge.exe"));
    ortamAyarla("ProgramFiles(x86)", klasor);
}
