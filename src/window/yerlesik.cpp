#include "window/yerlesik.hpp"

#include <algorithm>
#include <mutex>

#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/sayfa.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "window/tarayici.hpp"

using namespace std::chrono_literals;

namespace {

std::mutex etkinKilit;
std::shared_ptr<YerlesikTemel> etkin;

// The runner of the window that is ready, and the page's full-screen state. Tasks of the bridge
// may read both after the entry point returns, so neither is ever destroyed.
std::mutex& betikKilidi() {
    static auto* k = new std::mutex;
    return *k;
}
std::function<void(const std::string&)>& calistirici() {
    static auto* f = new std::function<void(const std::string&)>;
    return *f;
}
std::function<void(const std::string&)>& iletici() {
    static auto* f = new std::function<void(const std::string&)>;
    return *f;
}
std::atomic<bool> sonTamEkran{false}, sonKiosk{false};

// Clears etkinPencere on every way out, and the runner (then the page's ports) first once it
// was published.
struct Cikis {
    bool betikVar = false;
    ~Cikis() {
        if (betikVar) betikKaldir();
        etkinPencereKoy(nullptr);
    }
};

// A way out of the bring-up: the step that failed goes to the log, the window goes.
HataVar kurulamadi(YerlesikTemel& p, const char* adim, const Hata& h) {
    gunluk("yerleşik pencere kurulamadı (%s, %s): %s", p.motorAdi(), adim, h.metin);
    p.kapat();
    return yerlesikYok();
}

// Waits for readiness while the window exists and nobody asked it to close. None when it ended
// without an answer: closed, or out of time.
std::optional<HataVar> hazirligiBekle(YerlesikTemel& p, std::chrono::milliseconds sure) {
    auto son = std::chrono::steady_clock::now() + sure;
    while (true) {
        if (auto s = p.hazir.dene()) return s;
        if (p.cikis || !p.acik()) return std::nullopt;
        auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
        if (kalan <= 0ms) return std::nullopt;
        p.bekle(std::min<std::chrono::milliseconds>(kalan, 50ms));
    }
}

}  // namespace

const std::string_view menuTamEkranMetni = "Tam ekran\tF11";
const std::string_view menuAyarlarMetni = "Uygulama ayarları…\tCtrl+,";

YerlesikAyari yerlesikAyariVarsayilan() { return {}; }

const Hata& yerlesikYok() {
    static const Hata h("yerleşik pencere bileşeni yok", &h);
    return h;
}

const Hata& yerlesikCokmesi() {
    static const Hata h("Uygulama penceresi beklenmedik biçimde kapandı.", &h);
    return h;
}

HataVar yerlesikCalistir(const PencereAyar& ayar) { return yerlesikCalistir(ayar, yerlesikAyariVarsayilan()); }

// The one start-up sequence of both engines.
HataVar yerlesikCalistir(const PencereAyar& ayar, const YerlesikAyari& ic) {
    auto motor = yerlesikMotoru(ayar);
    if (!motor) {
        gunluk("yerleşik pencere kurulamadı (motor): %s", motor.error().metin);
        return yerlesikYok();
    }
    std::shared_ptr<YerlesikTemel> p = std::move(*motor);
    etkinPencereKoy(p);
    Cikis cikis;

    PencereKurulumu k;
    k.Baslik = ayar.Baslik.empty() ? urun().Ad : ayar.Baslik;
    k.Genislik = ayar.Genislik == 0 ? 1366 : ayar.Genislik;
    k.Yukseklik = ayar.Genislik == 0 ? 820 : ayar.Yukseklik;
    // The data folder keeps the same layout on both platforms.
    k.Profil = yolBirlestir(veriKlasoru, "WebView2-" + ayar.Profil);
    klasorOlustur(k.Profil, 0700);
    if (auto h = p->olustur(k)) return kurulamadi(*p, "pencere", *h);
    if (auto h = p->motoruBaslat(k, ic)) return kurulamadi(*p, "motor başlatma", *h);

    auto hazir = hazirligiBekle(*p, ic.hazirlikSuresi);
    if (!hazir && (p->cikis || !p->acik())) {
        // Closed while it came up (pencereKapat, a signal): a normal close, not a missing engine.
        gunluk("yerleşik pencere açılırken kapatıldı (%s)", p->motorAdi());
        p->kapat();
        return std::nullopt;
    }
    if (!hazir) return kurulamadi(*p, "hazırlık", Hata("süre doldu"));
    if (*hazir) return kurulamadi(*p, "hazırlık", **hazir);

    // Ready: the page's script runner only queues the script for the UI thread.
    std::weak_ptr<YerlesikTemel> zayif = p;
    betikYayinla([zayif](const std::string& betik) {
        if (auto q = zayif.lock()) q->betikSirala(betik);
    });
    iletiYayinla([zayif](const std::string& ileti) {
        if (auto q = zayif.lock()) q->iletiSirala(ileti);
    });
    cikis.betikVar = true;

    auto bag = sayfaBaglantisi();
    if (const auto& b = bag->betik) p->betikEkle(b());
    p->olaylariBagla();
    p->tamEkranUygula(tamEkranTercihi(ayar));
    p->goster();
    if (urun().Tepside && ayar.Profil == "uygulama") p->tepsiEkle();
    p->git(ayar.Adres);
    gunluk("yerleşik pencere açıldı (%s)", p->motorAdi());

    p->dongu();
    p->kapat();
    return p->sonuc();
}

// ---- the record's portable steps

void YerlesikTemel::tamEkranUygula(bool acik) {
    tamEkran = acik;
    tamEkranSayfada = false;  // the user's choice holds past the page's own request
    if (!this->acik()) return;
    tamEkranKoy(acik);
    if (ayar.Profil == "uygulama") tamEkranBildir(acik, ayar.Kiosk);
}

void YerlesikTemel::tamEkranDegistir() {
    if (!ayar.Kiosk) tamEkranUygula(!tamEkran);
}

void YerlesikTemel::iletiGeldi(const std::string& ileti, const std::string& kaynak) {
    webIletisi(shared_from_this(), ileti, kaynak);
}

bool YerlesikTemel::yeniPencere(const std::string& hedef) { return yeniPencereIstegi(ayar, hedef); }

void YerlesikTemel::sayfaKapatmakIstedi() { kapatIste(); }

void YerlesikTemel::ayarlariAc() {
    one();
    ayarlarIste();
}

Gezinme YerlesikTemel::gezinmeBasliyor(const std::string& hedef) {
    Gezinme g = ustGezinme(hedef);
    // The shell's own page on its way is the engine's document of a string, not a page's
    // navigation (its address is about:blank, or a data: address where an engine reports one).
    if (g == Gezinme::reddet && kendiSayfasinda() && !sayfadaBekliyor() &&
        (hedef == "about:blank" || hedef.starts_with("data:text/html")))
        return Gezinme::git;
    if (g == Gezinme::sisteme) disAc(hedef);
    return g;
}

bool YerlesikTemel::belgeGeldi(const std::string& adres) {
    belgeAcik = kopruKaynagiMi(ayar.Adres, adres);
    {
        // Queued for the previous document: not for this one.
        std::lock_guard k(betikKilidi);
        bekleyenBetik.clear();
        bekleyenIleti.clear();
    }
    if (auto b = sayfaBaglantisi(); b->belgeDegisti) b->belgeDegisti();
    // about:blank has no response to refuse where an engine judges responses; it would leave
    // the till empty. The shell's own page (the document of a string) is no such document.
    if (ustGezinme(adres) == Gezinme::reddet && !kendiSayfasinda())
        uiDa([this] {
            if (acik()) geriDon();
        });
    return belgeAcik;
}

void YerlesikTemel::pencereDurumuDegisti(bool tamEkranda, bool simgede) {
    if (ayar.Kiosk && tamEkran) {
        if (!tamEkranda || simgede)
            uiDa([this] {
                if (acik()) one();
            });
        return;
    }
    if (tamEkranda == tamEkran) return;
    tamEkran = tamEkranda;
    if (ayar.Profil == "uygulama") tamEkranBildir(tamEkranda, ayar.Kiosk);
}

bool YerlesikTemel::sayfaTamEkranaGirdi() {
    tamEkranSayfada = !tamEkran;
    return tamEkran;
}

bool YerlesikTemel::sayfaTamEkrandanCikti() {
    bool birak = tamEkranSayfada && !ayar.Kiosk;
    tamEkranSayfada = false;
    return !birak;
}

void YerlesikTemel::betikSirala(const std::string& betik) { sirayaKoy(betik, false); }

void YerlesikTemel::iletiSirala(const std::string& ileti) { sirayaKoy(ileti, true); }

void YerlesikTemel::sirayaKoy(const std::string& metin, bool ileti) {
    bool ilk;
    {
        std::lock_guard k(betikKilidi);
        ilk = bekleyenBetik.empty() && bekleyenIleti.empty() && !betikYolda;
        if (ileti) {
            if (!bekleyenIleti.empty()) bekleyenIleti += ',';
            bekleyenIleti += metin;
        } else {
            iletileriKapat();
            // Each on its own: one script that throws must not stop the others.
            bekleyenBetik += "try{";
            bekleyenBetik += metin;
            bekleyenBetik += "\n}catch(e){}\n";
        }
    }
    // The first of a burst schedules the run of all; an action only runs while the record lives.
    if (ilk) uiDa([this] { betikleriCalistir(); });
}

void YerlesikTemel::iletileriKapat() {
    if (bekleyenIleti.empty()) return;
    bekleyenBetik += "try{__quorvinAl([";
    bekleyenBetik += bekleyenIleti;
    bekleyenBetik += "])\n}catch(e){}\n";
    bekleyenIleti.clear();
}

void YerlesikTemel::betikleriCalistir() {
    std::string hepsi;
    {
        std::lock_guard k(betikKilidi);
        if (betikYolda || (bekleyenBetik.empty() && bekleyenIleti.empty())) return;
        if (bekleyenBetik.empty()) {
            // Only messages: one array literal, parsed far faster than a statement per message;
            // the receiver guards each of them itself.
            hepsi = "__quorvinAl([" + bekleyenIleti + "])";
            bekleyenIleti.clear();
        } else {
            iletileriKapat();
            hepsi.swap(bekleyenBetik);
        }
        // Nothing the shell sends goes to a document that the bridge's rule rejects.
        if (!belgeAcik) return;
        betikYolda = true;
    }
    betikYurut(hepsi);
}

void YerlesikTemel::betikBitti() {
    {
        std::lock_guard k(betikKilidi);
        betikYolda = false;
    }
    betikleriCalistir();
}

// ---- the window open now

std::shared_ptr<YerlesikTemel> etkinPencere() {
    std::lock_guard k(etkinKilit);
    return etkin;
}

void etkinPencereKoy(std::shared_ptr<YerlesikTemel> p) {
    std::shared_ptr<YerlesikTemel> eski;
    {
        std::lock_guard k(etkinKilit);
        eski = std::exchange(etkin, std::move(p));
    }
}

KapatmaKarari kapatmaKarari(YerlesikTemel& p) {
    KapatmaKarari k;
    // Kiosk: the user cannot close the till; pencereKapat, the tray's exit and the update's quit
    // mark the close as final first.
    if (p.ayar.Kiosk && !p.cikis) {
        k.reddet = true;
        return k;
    }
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

void webIletisi(const std::shared_ptr<YerlesikTemel>& p, const std::string& ileti, const std::string& kaynak) {
    // The one check of a message's source: only the window's own documents reach the bridge,
    // and the rest is dropped without a reply or a log line.
    if (!kopruKaynagiMi(p->ayar.Adres, kaynak)) return;
    auto b = sayfaBaglantisi();
    if (!b->ileti) return;
    std::weak_ptr<YerlesikTemel> zayif = p;
    auto degistir = [zayif] {
        if (auto q = zayif.lock()) q->uiDa([r = q.get()] { r->tamEkranDegistir(); });
    };
    auto kapat = [zayif] {
        if (auto q = zayif.lock()) q->kapatIste();
    };
    b->ileti(ileti, kaynak, p->ayar, degistir, kapat);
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
    sonTamEkran = acik;
    sonKiosk = kiosk;
    auto bag = sayfaBaglantisi();
    if (const auto& g = bag->gonder) g({{"olay", "tamekran"}, {"v", acik}, {"kiosk", kiosk}});
}

SayfaKipi sayfaKipi() { return {sonTamEkran.load(), sonKiosk.load()}; }

void ayarlarIste() {
    auto bag = sayfaBaglantisi();
    if (const auto& g = bag->gonder) g({{"olay", "ayarlar"}});
}

void betikYayinla(std::function<void(const std::string&)> calistir) {
    std::lock_guard k(betikKilidi());
    calistirici() = std::move(calistir);
}

void iletiYayinla(std::function<void(const std::string&)> gonder) {
    std::lock_guard k(betikKilidi());
    iletici() = std::move(gonder);
}

void betikKaldir() {
    std::function<void(const std::string&)> eski, eskiIletici;
    {
        std::lock_guard k(betikKilidi());
        eski.swap(calistirici());
        eskiIletici.swap(iletici());
    }
    auto bag = sayfaBaglantisi();
    if (const auto& b = bag->bitti) b();
}

namespace {
// Hands the text to what the window published (called outside the lock); false when nothing is.
bool yayinlanana(const std::function<void(const std::string&)>& yayin, const std::string& metin) {
    std::function<void(const std::string&)> f;
    {
        std::lock_guard k(betikKilidi());
        f = yayin;
    }
    if (!f) return false;
    f(metin);
    return true;
}
}  // namespace

bool betikCalistirVarsa(const std::string& betik) { return yayinlanana(calistirici(), betik); }

bool iletiGonderVarsa(const std::string& ileti) { return yayinlanana(iletici(), ileti); }

void oturumBitiyor() {
    // The marker is the application window's: a console window ending with the session leaves it.
    auto p = etkinPencere();
    if (p && !cokmeSayilir(p->ayar)) return;
    dosyaSil(yolBirlestir(veriKlasoru, "yerlesik.calisiyor"));
}
