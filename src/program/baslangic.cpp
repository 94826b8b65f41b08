#include "program/baslangic.hpp"

#include <chrono>
#include <cstdlib>

#include "bridge/kopru.hpp"
#include "console/sihirbaz.hpp"
#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "program/suruculer.hpp"
#include "window/pencere.hpp"
#include "window/tarayici.hpp"
#include "window/yerlesik.hpp"

namespace {
// The first instance's watcher of a second start's "one.istek", until the program ends.
void istekIzle(const std::string& istek, std::stop_token dur) {
    while (!durBekle(dur, std::chrono::milliseconds(700))) {
        if (varMi(istek)) {
            dosyaSil(istek);
            pencereOne();
        }
    }
}

// The window and the page bridge are rooms beside each other; this is where they meet: one
// record, filled from both, handed down once.
void odalariBagla() {
    sayfaBaglantisiKur({
        .betik = kopruBetigiUret,
        .ileti =
            [](const std::string& ileti, const std::string& kaynak, const PencereAyar& ayar,
               std::function<void()> tamEkranDegistir, std::function<void()> kapat) {
                sayfaIletisi(ileti, kaynak, ayar.Adres, std::move(tamEkranDegistir), std::move(kapat));
            },
        .belgeDegisti = sayfaBelgesiDegisti,
        .bitti = seriHepsiniKapat,
        .gonder = sayfayaGonder,
        .bildirim = bildirimGoster,
        .okunmamis = okunmamisGoster,
        .disAc = disAc,
        .betikCalistir = betikCalistirVarsa,
        .iletiGonder = iletiGonderVarsa,
        .kip = sayfaKipi,
    });
}

// The end of every run: the background tasks stop and are joined within kapanisSuresi. One that
// does not end in time is named in the log and left; the records it may still read are never
// destroyed, so the static destructors that follow cannot pull them away.
void programiBitir() {
    for (const auto& ad : gorevler().durdur(kapanisSuresi)) gunluk("görev kapanışta bitmedi: %s", ad);
    bitis();
}

int rolCalistir(const std::vector<std::string>& argumanlar) {
    // A signal ends the program in order: window, watchdog, server.
    kapanisIstegiIzle([](int sinyal, std::stop_token dur) {
        if (kapanisIste(std::chrono::seconds(10), dur)) return;
        // The orderly end did not come (a message box waits for its user): end now. The children
        // die with us all the same.
        std::_Exit(128 + sinyal);
    });
    const Urun u = urun();
    odalariBagla();
    if (anahtarVar(argumanlar, "--surum") || anahtarVar(argumanlar, "-v")) {
        standartCiktiyaYaz(bicim("%s %s\n", u.Ad, programSurumu));
        return 0;
    }

    if (auto h = klasorleriHazirla()) {
        mesajKutusu(u.Ad, "Veri klasörü hazırlanamadı: " + h->mesaj());
        return 1;
    }

    if (anahtarVar(argumanlar, "--servis")) {
        gunluk("servis ekranı açıldı");
        sihirbazAc("servis");
    } else if (tekOrnek()) {
        // A request left from an earlier run goes before the watcher starts: a short run may end
        // before the watcher's first step.
        dosyaSil(yolBirlestir(veriKlasoru, "one.istek"));
        arkaPlanda("öne getirme isteği izleyicisi",
                   [istek = yolBirlestir(veriKlasoru, "one.istek")](std::stop_token dur) { istekIzle(istek, dur); });
        gunluk("%s %s başlatıldı (%s)", u.Ad, programSurumu, isletimAdi());
        if (u.Kip == "bulut")
            bulutCalistir();
        else
            yerelCalistir();
    } else {
        // A second instance only hands its request over; a failed write is ignored.
        auto mailto = mailtoBul(argumanlar);
        if (!mailto.empty())
            dosyaYaz(yolBirlestir(veriKlasoru, "mailto.istek"), mailto, 0600);
        else
            dosyaYaz(yolBirlestir(veriKlasoru, "one.istek"), "1", 0600);
    }
    return 0;
}
}  // namespace

int girisNoktasi(const std::vector<std::string>& argumanlar) {
    int kod = rolCalistir(argumanlar);
    programiBitir();
    return kod;
}
