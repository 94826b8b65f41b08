#include "program/suruculer.hpp"

#include <chrono>

#include "console/api.hpp"
#include "console/guncelle.hpp"
#include "console/sihirbaz.hpp"
#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/gunluk.hpp"
#include "core/json.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "server/sunucu.hpp"
#include "window/pencere.hpp"
#include "window/yerlesik.hpp"

namespace {

// Closed by kapanisIste; the first server start gives up its wait on it.
Sinyal programKapanisi;

PencereAyar uygulamaAyari(std::string adres) {
    PencereAyar a;
    a.Adres = std::move(adres);
    a.Profil = "uygulama";
    a.TamEkr = urun().TamEkran;
    a.Kiosk = kioskAcik();
    return a;
}

// A window that the shell itself closed ended normally; anything else is shown.
void pencereAcVeBekle(const PencereAyar& ayar) {
    HataVar h = uygulamaPenceresi(ayar);
    if (h && !pencereKapatildiMi()) mesajKutusu(urun().Ad, h->metin);
}

void bekciCalistir(Sinyal& kapanis) {
    Tikleyici tik(std::chrono::seconds(2));
    while (true) {
        // The closing is looked at first, so that no restart follows it. The request and the
        // tick are taken by the wait itself.
        int hangisi = ilkiniBekle(kapanis, cikisIstegi, tik).hangisi;
        if (hangisi == 0) break;
        if (hangisi == 1) {
            // A request queued before the start is taken before the window is up, when a
            // single close would find nothing to close: close until the driver saw it go.
            do pencereKapat();
            while (!kapanis.bekle(std::chrono::milliseconds(100)));
            break;
        }
        if (!yerelSunucu.calisiyor()) {
            gunluk("yerel sunucu yeniden başlatılıyor");
            // The window's closing ends the restart's readiness wait, so that the program ends at once.
            yerelSunucu.baslat(true, &kapanis);
        }
    }
}

// Reads the e-mail product's compose requests of a second start every second.
void yazmaIstegiIzle(std::string taban) {
    arkaPlanda("yazma isteği izleyicisi",
               [taban, dosya = yolBirlestir(veriKlasoru, "mailto.istek")](std::stop_token dur) {
                   while (!durBekle(dur, std::chrono::seconds(1))) {
                       auto icerik = dosyaOku(dosya);
                       if (!icerik) continue;
                       dosyaSil(dosya);
                       auto hedef = lunetYaz(taban, kirp(*icerik));
                       betikCalistirVarsa("location.href=" + json(hedef).dump());
                   }
               });
}

}  // namespace

bool kapanisIste(std::chrono::milliseconds sure, std::stop_token dur) {
    programKapanisi.kapat();
    // A window that is not up yet (server start, console) is closed as soon as it is.
    auto son = std::chrono::steady_clock::now() + sure;
    while (std::chrono::steady_clock::now() < son) {
        pencereKapat();
        if (durBekle(dur, std::chrono::milliseconds(100))) return true;
    }
    return false;
}

std::string lunetYaz(const std::string& taban, const std::string& metin) {
    return taban + "posta?yaz=" + sorguKacir(metin);
}

void yerelCalistir() {
    // PHP learns of an open service sign-in at every start, also before any console opened.
    yerelSunucu.servisAcikMiAyarla(servisAcik);
    arkaPlanGuncellemeDenetimi();
    if (phpYolu().empty() || !varMi(configDosyasi())) {
        if (!sihirbazAc("kurulum")) return;
    }
    if (programKapanisi.kapaliMi()) return;
    auto adres = yerelSunucu.baslat(false, &programKapanisi);
    if (!adres) {
        // A start given up because the program is ending is no failure to show.
        if (!programKapanisi.kapaliMi()) mesajKutusu(urun().Ad, "Program başlatılamadı: " + adres.error().metin);
        return;
    }
    gunluk("uygulama açıldı %s", *adres);
    Sinyal kapanis;
    Gorev bekci([&] { bekciCalistir(kapanis); });
    pencereAcVeBekle(uygulamaAyari(*adres));
    gunluk("pencere kapatıldı");
    kapanis.kapat();
    bekci.bekle();
    yerelSunucu.durdur();
}

void bulutCalistir() {
    const Urun u = urun();
    auto ozel = ortamDegeri("QUORVIN_BULUT_ADRES");
    std::string adres = !ozel.empty() ? ozel : u.BulutAdres + u.Baslangic;
    if (u.Kod == "lunet") {
        auto arg = mailtoArg();
        if (!arg.empty()) adres = lunetYaz(!ozel.empty() ? ozel : u.BulutAdres, arg);
        yazmaIstegiIzle(u.BulutAdres);
    }
    pencereAcVeBekle(uygulamaAyari(adres));
}
