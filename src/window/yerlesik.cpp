#include "window/yerlesik.hpp"

#include <mutex>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/sayfa.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "window/pencere.hpp"
#include "window/tarayici.hpp"

namespace {

std::mutex etkinKilit;
std::shared_ptr<yerlesikTemel> etkin;

}  // namespace

YerlesikAyari yerlesikAyariVarsayilan() { return {}; }

HataVar yerlesikCalistir(const PencereAyar& ayar) { return yerlesikCalistir(ayar, yerlesikAyariVarsayilan()); }

std::shared_ptr<yerlesikTemel> etkinPencere() {
    std::lock_guard k(etkinKilit);
    return etkin;
}

void etkinPencereKoy(std::shared_ptr<yerlesikTemel> p) {
    std::shared_ptr<yerlesikTemel> eski;
    {
        std::lock_guard k(etkinKilit);
        eski = std::exchange(etkin, std::move(p));
    }
}

KapatmaKarari kapatmaKarari(yerlesikTemel& p) {
    KapatmaKarari k;
    if (!urun().Tepside || p.cikis || p.ayar.Profil != "uygulama") {
        k.yokEt = true;
        return k;
    }
    k.tepsiEkle = !p.tepside;
    if (!p.ipucu) {
        p.ipucu = true;
        k.balon = true;
    }
    return k;
}

std::string ipucuBalonBasligi() { return urun().Ad + " çalışmaya devam ediyor"; }
const std::string_view ipucuBalonMetni =
    "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye sağ tıklayıp Çıkış'ı "
    "seçin.";

void webIletisi(const std::shared_ptr<yerlesikTemel>& p, const std::string& ileti, const std::string& kaynak) {
    // The one check of a message's source: only the window's own documents reach the bridge,
    // and the rest is dropped without a reply or a log line.
    if (!kopruKaynagiMi(p->ayar.Adres, kaynak)) return;
    const auto& b = sayfaBaglantisi();
    if (!b.ileti) return;
    std::weak_ptr<yerlesikTemel> zayif = p;
    auto degistir = [zayif] {
        if (auto q = zayif.lock()) q->uiDa([r = q.get()] { r->tamEkranDegistir(); });
    };
    b.ileti(ileti, kaynak, p->ayar, degistir, pencereKapat);
}

bool yeniPencereIstegi(const PencereAyar& ayar, const std::string& hedef) {
    if (!disAdresMi(ayar.Adres, hedef)) return false;
    disAc(hedef);
    return true;
}

std::string kullaniciAjani(const std::string& mevcut) {
    return mevcut + " QuorvinMasaustu/" + std::string(programSurumu) + " (" + urun().Kod + ")";
}

void tamEkranBildir(bool acik, bool kiosk) {
    sayfaTamEkran = acik;
    sayfaKiosk = kiosk;
    if (const auto& g = sayfaBaglantisi().gonder) g({{"olay", "tamekran"}, {"v", acik}, {"kiosk", kiosk}});
}

void ayarlarIste() {
    if (const auto& g = sayfaBaglantisi().gonder) g({{"olay", "ayarlar"}});
}

void betikYayinla(std::function<void(const std::string&)> calistir) {
    std::lock_guard k(betikKilit);
    betikCalistir = std::move(calistir);
}

void betikKaldir() {
    {
        std::lock_guard k(betikKilit);
        betikCalistir = nullptr;
    }
    if (const auto& b = sayfaBaglantisi().bitti) b();
}

void oturumBitiyor() { dosyaSil(yolBirlestir(veriKlasoru, "yerlesik.calisiyor")); }
