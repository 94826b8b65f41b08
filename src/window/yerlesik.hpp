#pragma once
// The embedded window: one start-up sequence for both engines (yerlesikCalistir, in yerlesik.cpp)
// over a record whose engine steps each platform implements (yerlesik_windows.cpp: WebView2,
// yerlesik_linux.cpp: WebKitGTK). The portable half holds the record's state, the order of the
// steps, the readiness wait, the script batching, the close rule, the page events, the origin
// rule for web messages, the user agent and the running marker.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/gorev.hpp"
#include "core/hata.hpp"
#include "core/pencere_ayar.hpp"
#include "core/sayfa.hpp"
#include "core/url.hpp"
#include "window/kurtarma.hpp"
#include "window/tepsi.hpp"
#include "window/ui_kuyrugu.hpp"

// What a test may vary about the embedded window; yerlesikAyariVarsayilan gives the real values.
struct YerlesikAyari {
    // How long the bring-up waits for the runtime's control to be ready.
    std::chrono::milliseconds hazirlikSuresi{25000};
    // The document that the Linux engine loads to be ready, before the first navigation; empty:
    // an empty document. Tests hold readiness back with a slow one.
    std::string hazirlikBelgesi;
};
YerlesikAyari yerlesikAyariVarsayilan();

// The one error for every failure to bring the embedded window up; compared by identity.
const Hata& yerlesikYok();
// The embedded window ended without being asked to (its page process died): counted like a crash
// of the program at the next start.
const Hata& yerlesikCokmesi();

// Runs the embedded window to its end: no error after a normal close (also a close or a signal
// during the bring-up), yerlesikYok when it cannot come up, yerlesikCokmesi when its page died.
HataVar yerlesikCalistir(const PencereAyar& ayar);
HataVar yerlesikCalistir(const PencereAyar& ayar, const YerlesikAyari& ic);

// What the create step makes: the window with its title and size, the view's profile folder.
struct PencereKurulumu {
    std::string Baslik;
    int Genislik = 0, Yukseklik = 0;
    std::string Profil;  // the engine's data folder, created already
};

// The application window's class name (Windows; a second start finds the window by it).
inline constexpr std::u16string_view pencereSinifi = u"QuorvinUygulama";

// The items of the window's own menu (Windows: the system menu; Linux: the context menu).
extern const std::string_view menuTamEkranMetni;
extern const std::string_view menuAyarlarMetni;

class YerlesikTemel : public std::enable_shared_from_this<YerlesikTemel>, public TepsiSahibi {
public:
    explicit YerlesikTemel(PencereAyar a) : ayar(std::move(a)), kuyruk([this] { uyandir(); }) {}
    virtual ~YerlesikTemel() = default;
    YerlesikTemel(const YerlesikTemel&) = delete;
    YerlesikTemel& operator=(const YerlesikTemel&) = delete;

    const PencereAyar ayar;
    // UI thread only.
    bool tamEkran = false;  // full screen is applied now
    bool tepside = false;   // the tray icon is shown
    bool ipucu = false;     // the hint balloon was shown during this window's life
    // Set by other threads before they post the close: the next close destroys the window. A
    // close asked for during the bring-up ends it as a normal close.
    std::atomic<bool> cikis{false};
    // Readiness of the bring-up: no error means ready. Room for one; later values are dropped.
    Kuyruk<HataVar> hazir{1};
    void bildir(HataVar sonuc) { hazir.koy(std::move(sonuc)); }

    // From any thread: the action runs on the UI thread at the next drain, in queue order.
    void uiDa(UiKuyrugu::Eylem is) { kuyruk.ekle(std::move(is)); }
    // From any thread: a script for the page. Scripts are gathered in order and one evaluation is
    // in flight at a time, so a burst of replies leaves in a few evaluations and a lone one at once.
    void betikSirala(const std::string& betik);
    // Queues one message object (its JSON text) for the page's receiver; the messages queued
    // one after another reach it in one call, in order with the scripts around them.
    void iletiSirala(const std::string& ileti);

    // ---- engine steps, in the order of the start-up sequence (UI thread unless said otherwise)
    // The engine's name in the log line of an opened window.
    virtual const char* motorAdi() const = 0;
    // Makes the window (not shown yet) and the view, with the window's own menu.
    virtual HataVar olustur(const PencereKurulumu& k) = 0;
    // Starts the engine; readiness (or its failure) arrives later through bildir.
    virtual HataVar motoruBaslat(const PencereKurulumu& k, const YerlesikAyari& ic) = 0;
    // One turn of the UI loop during the readiness wait, at most this long.
    virtual void bekle(std::chrono::milliseconds enCok) = 0;
    // Whether the window still exists (a close destroys it).
    virtual bool acik() const = 0;
    // The script added at the start of every document.
    virtual void betikEkle(const std::string& betik) = 0;
    // Connects the engine's events to the portable handlers below.
    virtual void olaylariBagla() = 0;
    // Applies full screen (true) or a maximised window (false); the portable tamEkranUygula tells.
    virtual void tamEkranKoy(bool acik) = 0;
    // Shows the window (full screen when applied, else maximised) in front and focused.
    virtual void goster() = 0;
    virtual void git(const std::string& adres) = 0;
    // Runs the window's loop until the window is destroyed.
    virtual void dongu() = 0;
    // Destroys the window if it still exists and runs what is left of its events, so that a later
    // window starts clean.
    virtual void kapat() = 0;
    // Evaluates gathered scripts; betikBitti follows once the evaluation has ended (or at once
    // when it could not start). Only called while the current document passes the bridge's rule.
    virtual void betikYurut(const std::string& betikler) = 0;
    // Leaves a document that must not stay in the view (back, or the window's address).
    virtual void geriDon() = 0;
    // The way back (kurtarma.hpp; their rules are gezinmeBitti and sayfaSureciKapandi below).
    // Shows the shell's own page for the failed address, with no bridge in it.
    virtual void kendiSayfasiniGoster(const CevrimdisiGosterim& g) = 0;
    // Loads the application again after its page's process died.
    virtual void yenidenYukle() = 0;
    // Ends the window as an abnormal end: sonuc() then gives yerlesikCokmesi.
    virtual void cokmeyleBitir() = 0;

    // ---- the window's operations. kapatIste may run on any thread; the others on the UI thread.
    // Marks the close as final and asks the window to close (as soon as it exists).
    // Brings the window back and to the front (a second start, the tray).
    void one() override = 0;
    void kapatIste() override = 0;  // see above
    void ayarlariAc() override;
    virtual void tepsiEkle() = 0;
    virtual void balon(const std::string& baslik, const std::string& metin) = 0;
    // Only called while the tray icon is shown.
    virtual void ipucuYaz(const std::string& ipucu) = 0;
    // The end of a window that did come up: no error, or yerlesikCokmesi after its page died.
    virtual HataVar sonuc() const { return std::nullopt; }

    // ---- events: the engines call these from their own callbacks (UI thread). A new engine event
    // (a navigation starting or completed, a failed process) gets a portable handler here that
    // both engines call, so that its rule is written once.
    void tamEkranUygula(bool acik);
    void tamEkranDegistir();
    // One web message with the address of the document that posted it.
    void iletiGeldi(const std::string& ileti, const std::string& kaynak);
    // A request of the page for a new window: true when it was handled (the system opened it).
    bool yeniPencere(const std::string& hedef);
    // The page asked to close itself.
    void sayfaKapatmakIstedi();
    // A top-level navigation of the view to `hedef` is about to start (or, for an engine that
    // judges the response, to load). Gezinme::git: let it; sisteme: hand it to the system and
    // cancel it (the system opened it already); reddet: cancel it.
    Gezinme gezinmeBasliyor(const std::string& hedef);
    // A top-level document committed at `adres`: what the previous one held goes (its queued
    // scripts, its ports). True when the new document may use the bridge (kopruKaynagiMi);
    // a document of a refused scheme that committed all the same is left (geriDon).
    bool belgeGeldi(const std::string& adres);
    // The window's state as the system reports it. Full screen that someone else took or left
    // (the window manager, the page) is followed; in kiosk mode leaving it or iconifying is
    // undone.
    void pencereDurumuDegisti(bool tamEkranda, bool simgede);
    // The page's own full-screen request (an element's) and its end: true when the window must
    // stay as it is. The page takes the window only when it is not full screen already, and
    // gives back only what it took.
    bool sayfaTamEkranaGirdi();
    bool sayfaTamEkrandanCikti();
    // A top-level navigation of the view ended (an engine may report one twice); the shell's
    // page follows a failure to reach the application.
    void gezinmeBitti(GezinmeSonucu sonuc, const std::string& adres);
    // The page's process died after readiness: the application reloads once; a second end
    // within 60 s ends the window.
    void sayfaSureciKapandi();
    // The shell's own page is on its way or shown; sayfadaBekliyor once it has loaded.
    bool kendiSayfasinda() const { return kurtarici.kendiSayfasinda(); }
    bool sayfadaBekliyor() const { return kurtarici.sayfaGosterildi(); }

protected:
    // The platform's wake-up of its UI thread (one per queued action).
    virtual void uyandir() = 0;
    // Runs the queued actions; the platform calls it on its wake-up.
    void kuyruguBosalt() { kuyruk.bosalt(); }
    // The end of an evaluation that betikYurut started. UI thread.
    void betikBitti();

private:
    void betikleriCalistir();
    void sirayaKoy(const std::string& metin, bool ileti);
    void iletileriKapat();  // under betikKilidi: the open run of messages joins the scripts
    SayfaKurtarici kurtarici{ayar.Adres};
    UiKuyrugu kuyruk;
    std::mutex betikKilidi;
    std::string bekleyenBetik;  // gathered, each in its own try block
    std::string bekleyenIleti;  // the messages after the last script, joined by commas
    bool betikYolda = false;    // an evaluation has not ended yet
    // UI thread: the current top-level document passes the bridge's rule; none has committed
    // before the first navigation.
    bool belgeAcik = false;
    bool tamEkranSayfada = false;  // the page's own full-screen request holds the window now
};

// The engine of this platform for one window; an error when its runtime is not there (no loader,
// no display), which the sequence reports as yerlesikYok.
Sonuc<std::shared_ptr<YerlesikTemel>> yerlesikMotoru(const PencereAyar& ayar);

// The embedded window open now, or none; read and written under a lock from any thread. The
// shared owner keeps a record alive while another thread queues work on it.
std::shared_ptr<YerlesikTemel> etkinPencere();
void etkinPencereKoy(std::shared_ptr<YerlesikTemel> p);

// The close rule of the window's close box.
struct KapatmaKarari {
    bool reddet = false;     // kiosk: the user's close is refused, the window stays as it is
    bool yokEt = false;      // destroy the window (and so end its loop)
    bool tepsiEkle = false;  // hide to the tray: add the icon first
    bool balon = false;      // the hint balloon, once per window
};
// Decides and marks the balloon as shown; UI thread.
KapatmaKarari kapatmaKarari(YerlesikTemel& p);
// The hint balloon's title and text.
std::string ipucuBalonBasligi();
extern const std::string_view ipucuBalonMetni;

// One web message with the address of the document that posted it: handed to the page bridge
// when that address passes kopruKaynagiMi against the window's address, else dropped without a
// word. UI thread.
void webIletisi(const std::shared_ptr<YerlesikTemel>& p, const std::string& ileti, const std::string& kaynak);
// A request to open a new window: true when the target is external and the system opened it.
bool yeniPencereIstegi(const PencereAyar& ayar, const std::string& hedef);
// The runtime's user agent with the shell's suffix: " QuorvinMasaustu/2.2.0 (ravik)".
std::string kullaniciAjani(const std::string& mevcut);

// The page events of the window: the "tamekran" state (also kept for sayfaKipi) and the request
// for the settings dialog.
void tamEkranBildir(bool acik, bool kiosk);
void ayarlarIste();
// Full screen and kiosk as last told to the page; from any thread.
SayfaKipi sayfaKipi();

// The page-script runner of a window that is ready; betikKaldir clears it and then tells the
// page bridge that the window has ended (its ports close). Every way out after readiness runs
// betikKaldir before etkinPencere is cleared.
void betikYayinla(std::function<void(const std::string&)> calistir);
void betikKaldir();
// Runs a script in the page when a window has published its runner (it is only queued); false
// otherwise. From any thread: the program hands it to the bridge as SayfaBaglantisi::betikCalistir.
bool betikCalistirVarsa(const std::string& betik);
// The same for a message to the page's receiver (window.__quorvinAl): its JSON text, gathered
// with the others of a burst into one call. The program hands it over as SayfaBaglantisi::iletiGonder.
void iletiYayinla(std::function<void(const std::string&)> gonder);
bool iletiGonderVarsa(const std::string& ileti);

// The desktop session is really ending: the window is not crashing, so the running marker goes.
void oturumBitiyor();
