#include "server/bilesen.hpp"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/ayarlar.hpp"
#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/gunluk.hpp"
#include "core/http.hpp"
#include "core/json.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/surec.hpp"
#include "server/hazirlik.hpp"
#include "server/indirme.hpp"
#include "server/phpini.hpp"
#include "server/zip.hpp"

SunucuAyari varsayilanSunucuAyari() {
    SunucuAyari a;
    a.phpSunucusu = std::string(ayar::phpIndirmeSunucusu);
    a.vcSunucusu = std::string(ayar::vcBaglantiSunucusu);
    a.vcImzaDenetle = microsoftImzasi;
    a.kur = phpKur;
    return a;
}

namespace {

constexpr size_t enFazlaSurumListesi = 4 * 1024 * 1024;

const char* const denetimKodu = "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';";

struct DosyaSilici {
    std::string yol;
    ~DosyaSilici() {
        if (!yol.empty()) dosyaSil(yol);
    }
};

}  // namespace

HataVar phpDenetle(const std::string& program) {
    SurecAyar ayar;
    ayar.program = program;
    ayar.argumanlar = {"-r", denetimKodu};
    ayar.gizli = true;
    ayar.ciktiYakala = true;
    ayar.hataYakala = true;
    auto sonuc = komutCalistir(ayar);
    std::string cikti = sonuc ? kirp(sonuc->cikti + sonuc->hataCikti) : std::string();
    bool gecti = sonuc && sonuc->cikisKodu == 0 && cikti.find("sqlite") != std::string::npos &&
                 cikti.find("YOK") == std::string::npos;
    if (!gecti) return hata("PHP çalıştırılamadı: %s", cikti);
    gunluk("PHP hazır: %s", cikti);
    return std::nullopt;
}

HataVar phpVarsaDenetle(const SunucuAyari& ayar) {
    // A PHP that is already there (one that failed its check before included) is checked again:
    // without SQLite it must not count as ready.
    hazirlik.yaz("PHP denetleniyor", 95, ayar.izleyici);
    return phpDenetle(phpYolu());
}

void bilesenHazirla(const SunucuAyari& ayar) {
    {
        std::lock_guard k(hazirlik.kilit);
        if (hazirlik.calisiyor || hazirlik.tamam) return;
        hazirlik.calisiyor = true;
        hazirlik.hataMetni.clear();
    }
    HataVar sonuc;
    try {
        sonuc = ayar.kur ? ayar.kur(ayar) : Hata("kurulum adımı yok");
    } catch (const std::exception& e) {
        // The record must not stay "running" for ever, and the program must not end.
        sonuc = hata("Bileşen hazırlığı beklenmedik bir hatayla bitti: %s", e.what());
    }
    {
        std::lock_guard k(hazirlik.kilit);
        hazirlik.calisiyor = false;
        if (sonuc) {
            hazirlik.hataMetni = sonuc->metin;
        } else {
            hazirlik.tamam = true;
            hazirlik.yazKilitli("Bileşenler hazır", 100, ayar.izleyici);
        }
    }
    // Logged after the record's lock is released, so that the two locks never nest.
    if (sonuc) gunluk("bileşen hazırlığı başarısız: %v", *sonuc);
}

bool bilesenHazirMi() { return !phpYolu().empty(); }

HataVar phpPaketiKur(const SunucuAyari& ayar) {
    const std::string hedef = yolBirlestir(veriKlasoru, "php");
    const std::string yeni = hedef + ".yeni";

    std::string paket;
    DosyaSilici indirilen;
    auto paketler = desenBul(yolBirlestir(programKlasoru, "bilesen"), "php-*-nts-*x64.zip");
    if (!paketler.empty()) {
        std::sort(paketler.begin(), paketler.end());
        paket = paketler.back();
        hazirlik.yaz("PHP paketi kurulum dosyasından alınıyor", 20, ayar.izleyici);
    } else {
        auto secilen = phpSurumBul(ayar);
        if (!secilen) return secilen.error();
        paket = yolBirlestir(veriKlasoru, "php-indirilen.zip");
        if (auto h =
                indir(secilen->adres, paket, secilen->sha256, "PHP indiriliyor", 5, 80, indirmeSuresi, ayar.izleyici))
            return h;
        indirilen.yol = paket;  // from here on deleted on every way out
    }

    hazirlik.yaz("PHP açılıyor", 85, ayar.izleyici);
    agacSil(yeni);
    // The staging folder goes on every failure: nothing half unpacked stays beside the target.
    struct Temizle {
        const std::string& yol;
        bool birak = false;
        ~Temizle() {
            if (!birak) agacSil(yol);
        }
    } hazirlikKlasoru{yeni};
    if (auto h = zipAc(paket, yeni)) return h;
    if (auto h = phpIniYaz(yeni)) return h;

    agacSil(hedef);
    if (auto h = yenidenAdlandir(yeni, hedef)) return h;
    hazirlikKlasoru.birak = true;
    const std::string program = yolBirlestir(hedef, phpProgramAdi());
    phpCalistirilabilirYap(program);

    hazirlik.yaz("PHP denetleniyor", 95, ayar.izleyici);
    return phpDenetle(program);
}

Sonuc<PhpPaketi> phpSurumBul(const SunucuAyari& ayar) {
    hazirlik.yaz("PHP sürümü denetleniyor", 2, ayar.izleyici);
    HttpIstek istek;
    istek.url = ayar.phpSunucusu + "/downloads/releases/releases.json";
    // Capped like the API client's answers: a list is a few hundred KiB, and a host that sends
    // without end must not fill the memory.
    std::string liste;
    bool fazla = false;
    auto yanit = httpGonder(istek, {}, [&](const char* v, size_t n) {
        if (n > enFazlaSurumListesi - liste.size()) {
            fazla = true;
            return false;
        }
        liste.append(v, n);
        return true;
    });
    if (fazla) return hataDon("PHP sürüm listesi okunamadı");
    if (!yanit) return hataDon("PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");
    return phpSurumSec(liste, ayar.phpSunucusu);
}

Sonuc<PhpPaketi> phpSurumSec(std::string_view liste, std::string_view sunucu) {
    auto kok = jsonCoz(liste);
    if (!kok || !kok->is_object()) return hataDon("PHP sürüm listesi okunamadı");
    for (const auto& [dal, icerik] : kok->items())
        if (!icerik.is_object()) return hataDon("PHP sürüm listesi okunamadı");

    for (const char* dal : {"8.3", "8.4", "8.2"}) {
        auto d = kok->find(dal);
        if (d == kok->end()) continue;
        for (const auto& [anahtar, yapi] : d->items()) {
            if (!basliyor(anahtar, "nts-") || !bitiyor(anahtar, "-x64") || !yapi.is_object()) continue;
            auto zip = yapi.find("zip");
            if (zip == yapi.end() || !zip->is_object()) continue;
            auto yol = zip->find("path");
            auto sha = zip->find("sha256");
            if (yol == zip->end() || sha == zip->end() || !yol->is_string() || !sha->is_string()) continue;
            auto yolMetni = yol->get<std::string>();
            auto shaMetni = sha->get<std::string>();
            if (yolMetni.empty() || shaMetni.empty()) continue;
            return PhpPaketi{std::string(sunucu) + "/downloads/releases/" + yolMetni, shaMetni};
        }
    }
    return hataDon("Uygun PHP sürümü bulunamadı");
}
