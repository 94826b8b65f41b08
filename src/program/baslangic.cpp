#include "program/baslangic.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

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
// The first instance's watcher of a second start's "one.istek". It keeps its own copy of the
// path: it runs until the process ends, past the life of the globals.
void istekIzle(std::string istek) {
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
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
        .kip = sayfaKipi,
    });
}
}  // namespace

int girisNoktasi(const std::vector<std::string>& argumanlar) {
    // A signal ends the program in order: window, watchdog, server.
    kapanisIstegiIzle([](int sinyal) {
        kapanisIste(std::chrono::seconds(10));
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
        // Watches for the whole run; the process ends with it still waiting.
        arkaPlanda([istek = yolBirlestir(veriKlasoru, "one.istek")] { istekIzle(istek); });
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

    bitis();
    return 0;
}
