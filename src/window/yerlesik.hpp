#pragma once
// The embedded window's portable half, shared by the Windows and the Linux window: the record's
// portable fields, the close rule, the page events, the origin rule for web messages, the user
// agent and the running marker. The platform record derives from yerlesikTemel and adds its
// handles and the operations that touch the real window.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/gorev.hpp"
#include "core/hata.hpp"
#include "core/pencere_ayar.hpp"
#include "window/ui_kuyrugu.hpp"

// What a test may vary about the embedded window; yerlesikAyariVarsayilan gives the real values.
struct YerlesikAyari {
    // How long the bring-up waits for the runtime's control to be ready.
    std::chrono::milliseconds hazirlikSuresi{25000};
};
YerlesikAyari yerlesikAyariVarsayilan();

// Runs the embedded window to its end with these settings (tests pass a short give-up).
HataVar yerlesikCalistir(const PencereAyar& ayar, const YerlesikAyari& ic);

class yerlesikTemel {
public:
    explicit yerlesikTemel(PencereAyar a) : ayar(std::move(a)), kuyruk([this] { uyandir(); }) {}
    virtual ~yerlesikTemel() = default;
    yerlesikTemel(const yerlesikTemel&) = delete;
    yerlesikTemel& operator=(const yerlesikTemel&) = delete;

    const PencereAyar ayar;
    // UI thread only.
    bool tamEkran = false;  // full screen is applied now
    bool tepside = false;   // the tray icon is shown
    bool ipucu = false;     // the hint balloon was shown during this window's life
    // Set by other threads before they post the close: the next close destroys the window.
    std::atomic<bool> cikis{false};
    // Readiness of the bring-up: no error means ready. Room for one; later values are dropped.
    Kuyruk<HataVar> hazir{1};
    void bildir(HataVar sonuc) { hazir.koy(std::move(sonuc)); }

    // From any thread: the action runs on the UI thread at the next drain, in queue order.
    void uiDa(UiKuyrugu::Eylem is) { kuyruk.ekle(std::move(is)); }

    // Platform operations. kapatIste may run on any thread; the others on the UI thread.
    // Marks the close as final and posts it to the window; nothing before the window exists.
    virtual void kapatIste() = 0;
    virtual void one() = 0;
    virtual void tamEkranDegistir() = 0;
    virtual void balon(const std::string& baslik, const std::string& metin) = 0;
    // Only called while the tray icon is shown.
    virtual void ipucuYaz(const std::string& ipucu) = 0;

protected:
    // The platform's wake-up of its UI thread (one per queued action).
    virtual void uyandir() = 0;
    // Runs the queued actions; the platform calls it on its wake-up.
    void kuyruguBosalt() { kuyruk.bosalt(); }

private:
    UiKuyrugu kuyruk;
};

// The embedded window open now, or none; read and written under a lock from any thread. The
// shared owner keeps a record alive while another thread queues work on it.
std::shared_ptr<yerlesikTemel> etkinPencere();
void etkinPencereKoy(std::shared_ptr<yerlesikTemel> p);

// The close rule of the window's close box.
struct KapatmaKarari {
    bool yokEt = false;      // destroy the window (and so end its loop)
    bool tepsiEkle = false;  // hide to the tray: add the icon first
    bool balon = false;      // the hint balloon, once per window
};
// Decides and marks the balloon as shown; UI thread.
KapatmaKarari kapatmaKarari(yerlesikTemel& p);
// The hint balloon's title and text.
std::string ipucuBalonBasligi();
extern const std::string_view ipucuBalonMetni;

// One web message with the address of the document that posted it: handed to the page bridge
// when that address passes kopruKaynagiMi against the window's address, else dropped without a
// word. UI thread.
void webIletisi(const std::shared_ptr<yerlesikTemel>& p, const std::string& ileti, const std::string& kaynak);
// A request to open a new window: true when the target is external and the system opened it.
bool yeniPencereIstegi(const PencereAyar& ayar, const std::string& hedef);
// The runtime's user agent with the shell's suffix: " QuorvinMasaustu/2.2.0 (ravik)".
std::string kullaniciAjani(const std::string& mevcut);

// The page events of the window: the "tamekran" state (also kept in sayfaTamEkran and
// sayfaKiosk) and the request for the settings dialog.
void tamEkranBildir(bool acik, bool kiosk);
void ayarlarIste();

// The page-script runner of a window that is ready; betikKaldir clears it and then tells the
// page bridge that the window has ended (its ports close). Every way out after readiness runs
// betikKaldir before etkinPencere is cleared.
void betikYayinla(std::function<void(const std::string&)> calistir);
void betikKaldir();

// The desktop session is really ending: the window is not crashing, so the running marker goes.
void oturumBitiyor();
