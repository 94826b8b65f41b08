#include "core/gunluk.hpp"

#include <atomic>
#include <mutex>

#include "core/dosya.hpp"
#include "core/gunluk_saat.hpp"
#include "core/klasor.hpp"
#include "core/zaman.hpp"

namespace {
// Never destroyed: a background task may still write a line while the program ends.
std::mutex& gunlukKilidi = *new std::mutex;
std::atomic<GunlukSaati> saatKancasi{nullptr};

SistemZamani simdi() {
    auto s = saatKancasi.load();
    return s ? s() : std::chrono::system_clock::now();
}
}  // namespace

void gunlukSaatiAyarla(GunlukSaati saat) { saatKancasi.store(saat); }

void gunlukYaz(std::string_view satir) {
    std::lock_guard k(gunlukKilidi);
    auto dosya = yolBirlestir(veriKlasoru, "gunluk", ayDamgasi(simdi()) + ".log");
    std::string metin = gunlukZamani(simdi());
    metin += ' ';
    metin += satir;
    metin += '\n';
    // One open, one write, one close; the folder is never made here, so a removed folder loses
    // the line, and every failure is silent.
    dosyaEkle(dosya, metin, 0600);
}
