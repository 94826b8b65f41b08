/*
 * Runs the application window as a separate browser process and waits for it to end. The
 * waited-for process is published under a lock, so that another thread can kill it while the
 * opener blocks in the wait. A flag records that the end was asked for; it outlives the process
 * and stays until the next window starts or the mark is cleared.
 */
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

namespace {

// Guards tarayiciKomutu, and keeps the reset and the setting of kapatildi in step with it.
std::mutex tarayiciKilit;
std::shared_ptr<Surec> tarayiciKomutu;  // the waited-for browser
std::atomic<bool> kapatildi{false};

}  // namespace

std::vector<std::string> tarayiciArgumanlari(const std::string& adres, const std::string& profil, bool tamEkranla) {
    // Each profile gets its own data folder: "uygulama" uses "pencere-uygulama" under veriKlasoru.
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
        // Reset in the same locked step that publishes the process, so a close request that finds
        // this process cannot have its mark wiped afterwards.
        kapatildi = false;
    }
    // Waited for without the lock; holding it here would block tarayiciKapat until the browser
    // ended by itself.
    HataVar sonuc = p->bekle();
    {
        std::lock_guard k(tarayiciKilit);
        tarayiciKomutu = nullptr;
    }
    // A kill ends the browser with exit code 1 on every platform, as on Windows.
    if (kapatildi && sonuc) return Hata("çıkış kodu 1");
    return sonuc;
}

void tarayiciKapat() {
    std::shared_ptr<Surec> p;
    {
        std::lock_guard k(tarayiciKilit);
        p = tarayiciKomutu;
        if (p) kapatildi = true;
    }
    // The copied pointer keeps the process object alive if the waiting side lets go of it
    // meanwhile.
    if (p) p->oldur();
}

bool tarayiciKapatildiMi() { return kapatildi; }
void tarayiciKapatmaIsaretiSil() { kapatildi = false; }
