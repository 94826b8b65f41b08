#include "server/bilesen.hpp"

#include <algorithm>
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

YerelSunucuAyari varsayilanYerelSunucuAyari() {
    YerelSunucuAyari a;
    a.phpSunucusu = std::string(ayar::phpIndirmeSunucusu);
    a.vcSunucusu = std::string(ayar::vcBaglantiSunucusu);
    a.vcImzaDenetle = microsoftImzasi;
    a.kur = phpKur;
    return a;
}

namespace {

const char* const denetimKodu = "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';";

struct DosyaSilici {
    std::string yol;
    ~DosyaSilici() {
        if (!yol.empty()) dosyaSil(yol);
    }
};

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

}  // namespace

void bilesenHazirla(const YerelSunucuAyari& ayar) {
    {
        std::lock_guard k(hazirlik.kilit);
        if (hazirlik.calisiyor || hazirlik.tamam) return;
        hazirlik.calisiyor = true;
        hazirlik.hataMetni.clear();
    }
    HataVar sonuc = ayar.kur ? ayar.kur(ayar) : Hata("kurulum adımı yok");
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

HataVar phpPaketiKur(const YerelSunucuAyari& ayar) {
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
    if (auto h = zipAc(paket, yeni)) return h;
    if (auto h = phpIniYaz(yeni)) return h;

    agacSil(hedef);
    if (auto h = yenidenAdlandir(yeni, hedef)) return h;
    const std::string program = yolBirlestir(hedef, phpProgramAdi());
    phpCalistirilabilirYap(program);

    hazirlik.yaz("PHP denetleniyor", 95, ayar.izleyici);
    return phpDenetle(program);
}

Sonuc<PhpPaketi> phpSurumBul(const YerelSunucuAyari& ayar) {
    hazirlik.yaz("PHP sürümü denetleniyor", 2, ayar.izleyici);
    HttpIstek istek;
    istek.url = ayar.phpSunucusu + "/downloads/releases/releases.json";
    auto yanit = httpGonder(istek);
    if (!yanit) return hataDon("PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");
    return phpSurumSec(yanit->govde, ayar.phpSunucusu);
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
