#include "window/pencere.hpp"

#include "core/dosya.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/zaman.hpp"
#include "window/tarayici.hpp"
#include "window/tepsi.hpp"
#include "window/yerlesik.hpp"

void pencereKapat() {
    if (auto p = etkinPencere()) p->kapatIste();
    // A browser window is ended as well, in every case.
    tarayiciKapat();
}

Kuyruk<Bos> cikisIstegi(1);

namespace {

std::string isaretci(std::string_view ad) { return yolBirlestir(veriKlasoru, ad); }

constexpr std::string_view kapaliMetni = "art arda beklenmedik kapanma\n";

// A missing, empty or unparsable count is 0; leading blanks are skipped.
int cokmeSayisi() {
    auto m = dosyaOku(isaretci("yerlesik.cokme"));
    if (!m) return 0;
    size_t i = 0;
    while (i < m->size() && ((*m)[i] == ' ' || (*m)[i] == '\t' || (*m)[i] == '\n' || (*m)[i] == '\r')) ++i;
    bool eksi = false;
    if (i < m->size() && ((*m)[i] == '-' || (*m)[i] == '+')) eksi = (*m)[i++] == '-';
    long long n = 0;
    size_t bas = i;
    for (; i < m->size() && (*m)[i] >= '0' && (*m)[i] <= '9'; ++i) {
        n = n * 10 + ((*m)[i] - '0');
        if (n > 1'000'000'000) return 0;
    }
    // Anything after the digits makes the text unparsable as a whole number.
    if (i == bas || i != m->size()) return 0;
    return static_cast<int>(eksi ? -n : n);
}

void cokmeDenetle() {
    if (!varMi(isaretci("yerlesik.calisiyor"))) return;
    int sayi = cokmeSayisi() + 1;
    dosyaYaz(isaretci("yerlesik.cokme"), std::to_string(sayi), 0600);
    dosyaSil(isaretci("yerlesik.calisiyor"));
    gunluk("yerleşik pencere önceki açılışta düzgün kapanmadı (%d. kez)", sayi);
    if (sayi >= 2) dosyaYaz(isaretci("yerlesik.kapali"), kapaliMetni, 0600);
}

}  // namespace

bool cokmeSayilir(const PencereAyar& ayar) { return ayar.Profil == "uygulama"; }

// The embedded window unless it crashed twice in a row or the browser is asked for; the browser
// window when the embedded one cannot come up.
HataVar uygulamaPenceresi(const PencereAyar& ayar) { return uygulamaPenceresi(ayar, yerlesikAyariVarsayilan()); }

HataVar uygulamaPenceresi(const PencereAyar& ayar, const YerlesikAyari& ic) {
    // The mark tells of the last window only: a window that cannot come up now was not closed by
    // the shell, whatever happened to the one before.
    tarayiciKapatmaIsaretiSil();
    // Only the application window keeps the markers: it runs once per product (the single-instance
    // lock), while a console window may run beside it in another process and would count the
    // application's running marker as its own crash.
    const bool sayar = cokmeSayilir(ayar);
    if (sayar) cokmeDenetle();
    if (!varMi(isaretci("yerlesik.kapali")) && ortamDegeri("QUORVIN_TARAYICI") != "1") {
        if (sayar) dosyaYaz(isaretci("yerlesik.calisiyor"), rfc3339(), 0600);
        HataVar s = yerlesikCalistir(ayar, ic);
        // An abnormal end keeps the running marker, so the next start counts it as a crash.
        if (s && s->ayni(yerlesikCokmesi())) return s;
        if (sayar) {
            dosyaSil(isaretci("yerlesik.calisiyor"));
            if (!s) dosyaSil(isaretci("yerlesik.cokme"));
        }
        if (!s || !s->ayni(yerlesikYok())) return s;
        gunluk("yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor");
    }
    return tarayiciPenceresi(ayar);
}

bool pencereKapatildiMi() { return tarayiciKapatildiMi(); }

void pencereOne() {
    if (auto p = etkinPencere()) p->uiDa([r = p.get()] { r->one(); });
}

void bildirimGoster(const std::string& baslik, const std::string& govde) {
    if (auto p = etkinPencere()) p->uiDa([r = p.get(), baslik, govde] { r->balon(baslik, govde); });
}

void okunmamisGoster(int sayi) {
    // Without the tray icon the count is dropped, not kept for later.
    if (auto p = etkinPencere())
        p->uiDa([r = p.get(), sayi] {
            if (r->tepside) r->ipucuYaz(okunmamisIpucu(sayi));
        });
}
