#include "window/tarayici.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "window/pencere.hpp"

namespace {

std::mutex tarayiciKilit;
std::shared_ptr<Surec> tarayiciKomutu;  // the waited-for browser
std::atomic<bool> kapatildi{false};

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

const Hata& yerlesikYok() {
    static const Hata h("yerleşik pencere bileşeni yok", &h);
    return h;
}

HataVar uygulamaPenceresi(const PencereAyar& ayar) {
    // The mark tells of the last window only: a window that cannot come up now was not closed
    // by the shell, whatever happened to the one before.
    kapatildi = false;
    cokmeDenetle();
    if (!varMi(isaretci("yerlesik.kapali")) && ortamDegeri("QUORVIN_TARAYICI") != "1") {
        dosyaYaz(isaretci("yerlesik.calisiyor"), rfc3339(), 0600);
        HataVar s = yerlesikCalistir(ayar);
        dosyaSil(isaretci("yerlesik.calisiyor"));
        if (!s) dosyaSil(isaretci("yerlesik.cokme"));
        if (!s || !s->ayni(yerlesikYok())) return s;
        gunluk("yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor");
    }
    return tarayiciPenceresi(ayar);
}

std::vector<std::string> tarayiciArgumanlari(const std::string& adres, const std::string& profil, bool tamEkranla) {
    std::vector<std::string> a = {
        "--app=" + adres,
        "--user-data-dir=" + yolBirlestir(veriKlasoru, "pencere-" + profil),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-sync",
        "--disable-translate",
        "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,EdgeCollections,"
        "AutofillServerCommunication",
        "--kiosk-printing",
        "--autoplay-policy=no-user-gesture-required",
        "--lang=tr",
        "--class=" + urun().Klasor,
    };
    for (auto& e : tarayiciEkArgumanlari()) a.push_back(e);
    a.push_back("--window-size=1366,820");
    if (tamEkranla) {
        a.push_back("--kiosk");
        a.push_back("--start-fullscreen");
    }
    return a;
}

Sonuc<std::unique_ptr<Surec>> pencereAc(const std::string& adres, const std::string& profil, bool tamEkranla) {
    std::string yol = tarayiciBul();
    if (yol.empty())
        return hataDon("Pencere bileşeni bulunamadı. Microsoft Edge WebView2 çalışma zamanını kurup tekrar deneyin.");
    SurecAyar s;
    s.program = yol;
    s.argumanlar = tarayiciArgumanlari(adres, profil, tamEkranla);
    s.ortam = ortamListesi();  // a copy taken at the moment of the start
    // A window left behind by a program that was killed would keep its profile and address.
    s.programlaBiter = true;
    return surecBaslat(s);
}

HataVar tarayiciPenceresi(const PencereAyar& ayar) {
    bool tamEkran = ayar.Kiosk || tamEkranTercihi(ayar);
    auto surec = pencereAc(ayar.Adres, ayar.Profil, tamEkran);
    if (!surec) return surec.error();
    std::shared_ptr<Surec> p(std::move(*surec));
    {
        std::lock_guard k(tarayiciKilit);
        tarayiciKomutu = p;
        kapatildi = false;
    }
    HataVar sonuc = p->bekle();
    {
        std::lock_guard k(tarayiciKilit);
        tarayiciKomutu = nullptr;
    }
    // A kill ends the browser with exit code 1 on every platform, as on Windows.
    if (kapatildi && sonuc) return Hata("exit status 1");
    return sonuc;
}

void tarayiciKapat() {
    std::shared_ptr<Surec> p;
    {
        std::lock_guard k(tarayiciKilit);
        p = tarayiciKomutu;
        if (p) kapatildi = true;
    }
    if (p) p->oldur();
}

bool tarayiciKapatildiMi() { return kapatildi; }
