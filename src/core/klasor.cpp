/*
 * Works out where the program and its data live and which server it talks to, then builds the
 * other paths from those values. klasorleriHazirla must run first, as the path functions read the
 * globals it fills. An environment variable, when not empty, wins over the computed value.
 */
#include "core/klasor.hpp"

#include "core/ayarlar.hpp"
#include "core/dosya.hpp"
#include "core/klasor_ic.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"

std::string& programKlasoru = *new std::string;
std::string& veriKlasoru = *new std::string;
std::string& sunucuAdresi = *new std::string(ayar::apiTabanAdresi);

HataVar klasorleriHazirla() {
    auto program = calisanProgram();
    if (!program) return program.error();
    // A path whose links cannot be resolved is still the program's path.
    auto cozulen = baglantiCoz(*program);
    programKlasoru = ustKlasor(cozulen ? *cozulen : *program);
    if (auto p = ortamDegeri("QUORVIN_PROGRAM"); !p.empty()) programKlasoru = p;

    if (auto v = ortamDegeri("QUORVIN_VERI"); !v.empty()) {
        veriKlasoru = v;
    } else {
        veriKlasoru = yolBirlestir(veriKoku(), "Quorvin", urun().Klasor);
    }

    sunucuAdresi = std::string(ayar::apiTabanAdresi);
    if (auto s = ortamDegeri("QUORVIN_SUNUCU"); !s.empty()) {
        while (!s.empty() && s.back() == '/') s.pop_back();
        sunucuAdresi = s;
    }

    // The empty name is veriKlasoru itself and comes first, so the parent exists before its
    // subfolders; the first failure ends the setup.
    for (const char* alt : {"", "depo", "yedekler", "gunluk"}) {
        auto yol = *alt ? yolBirlestir(veriKlasoru, alt) : veriKlasoru;
        if (auto h = klasorOlustur(yol, 0700)) return h;
    }
    return std::nullopt;
}

std::string uygulamaKlasoru() {
    if (auto u = ortamDegeri("QUORVIN_UYGULAMA"); !u.empty()) return u;
    return yolBirlestir(programKlasoru, "app");
}

std::string phpYolu() {
    // The data folder is tried first, so a PHP there wins over one beside the program.
    for (const auto& kok : {veriKlasoru, programKlasoru}) {
        auto yol = yolBirlestir(kok, "php", phpProgramAdi());
        if (varMi(yol)) return yol;
    }
    return phpYoldaki();
}

std::string configDosyasi() { return yolBirlestir(veriKlasoru, "config.php"); }
std::string depoKlasoru() { return yolBirlestir(veriKlasoru, "depo"); }
std::string durumDosyasi() { return yolBirlestir(veriKlasoru, "durum.json"); }
