// The embedded window's WebView2 engine: the steps of the start-up sequence over raw COM, the
// window procedure with its UI queue, full screen and the system menu, and the tray.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/tutamac_windows.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"
#include "window/com_windows.hpp"
#include "window/kurtarma_windows.hpp"
#include "window/tepsi_windows.hpp"
#include "window/webview2_windows.hpp"
#include "window/yerlesik.hpp"

namespace {

using namespace std::chrono_literals;

constexpr UINT kuyrukMesaji = WM_APP + 1;
constexpr UINT tepsiMesaji = WM_APP + 2;
constexpr UINT menuTamEkran = 0x1010;
constexpr UINT menuAyarlar = 0x1020;

// The lean Windows headers leave objbase.h out.
constexpr DWORD coinitTekIplik = 2;  // COINIT_APARTMENTTHREADED

constexpr LONG_PTR tamEkranStili = 0x90000000;  // WS_POPUP | WS_VISIBLE
constexpr LONG_PTR pencereStili = 0x10CF0000;   // WS_OVERLAPPEDWINDOW | WS_VISIBLE

constexpr const char* ekTarayiciArgumanlari =
    "--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
    "--disable-features=Translate,msSmartScreenProtection";

LRESULT CALLBACK wndProc(HWND hwnd, UINT mesaj, WPARAM wp, LPARAM lp);

const wchar_t* genis(const GenisMetin& g) { return reinterpret_cast<const wchar_t*>(g.ptr()); }

HINSTANCE programModulu() { return winapi::GetModuleHandleW(nullptr).value_or(nullptr); }

// One waiting message of the thread, or a fifth of the slice asleep.
void birMesaj(std::chrono::milliseconds dilim) {
    winapi::winMsg msg{};
    if (winapi::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE).value_or(FALSE)) {
        winapi::TranslateMessage(&msg);
        winapi::DispatchMessageW(&msg);
    } else {
        std::this_thread::sleep_for(dilim / 5);
    }
}

// What is left after a window has gone: the destroyed window's clean-up runs here and its quit
// message is taken out, so that it cannot end the next window's loop.
void mesajlariBosalt() {
    winapi::winMsg msg{};
    for (int i = 0; i < 200; ++i) {
        if (!winapi::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE).value_or(FALSE)) return;
        if (msg.Message == WM_QUIT) return;
        winapi::DispatchMessageW(&msg);
    }
}

bool sinifKayitli = false;  // UI thread only

void sinifKaydet(HINSTANCE modul) {
    if (sinifKayitli) return;
    sinifKayitli = true;
    auto ikon = winapi::LoadIconW(modul, MAKEINTRESOURCEW(1)).value_or(nullptr);
    winapi::wndClassEx s{};
    s.Boyut = sizeof s;
    s.Stil = CS_HREDRAW | CS_VREDRAW;
    s.WndProc = &wndProc;
    s.Ornek = modul;
    s.Ikon = ikon;
    s.Imlec = winapi::LoadCursorW(nullptr, IDC_ARROW).value_or(nullptr);
    s.Ad = reinterpret_cast<LPCWSTR>(pencereSinifi.data());
    s.KucukIkon = ikon;
    winapi::RegisterClassExW(&s);
}

class WebView2Penceresi final : public YerlesikTemel {
public:
    explicit WebView2Penceresi(PencereAyar a) : YerlesikTemel(std::move(a)) {}

    std::atomic<HWND> hwnd{nullptr};  // read by other threads to post to it
    bool yokEdildi = false;           // the window was made and has been destroyed
    ComTutamaci ortam, ctrl, wv;
    HMENU sistemMenu = nullptr;
    std::unique_ptr<TepsiSimgesi> tepsi;     // while the icon is shown
    Isleyici* betikBittiIsleyici = nullptr;  // one for the window's whole life
    bool cokme = false;                      // ended because its page could not be kept alive

    std::shared_ptr<WebView2Penceresi> ben() { return std::static_pointer_cast<WebView2Penceresi>(shared_from_this()); }

    // ---- engine steps
    const char* motorAdi() const override { return "WebView2"; }

    HataVar olustur(const PencereKurulumu& k) override {
        HINSTANCE modul = programModulu();
        sinifKaydet(modul);
        auto bw = w(k.Baslik);
        HWND h = winapi::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(pencereSinifi.data()), genis(bw),
                                         WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, k.Genislik, k.Yukseklik,
                                         nullptr, nullptr, modul, nullptr)
                     .value_or(nullptr);
        if (!h) return Hata("CreateWindowExW: " + std::to_string(GetLastError()));
        hwnd = h;
        const DWORD koyu = 1;
        winapi::DwmSetWindowAttribute(h, 20, &koyu, sizeof koyu);  // DWMWA_USE_IMMERSIVE_DARK_MODE
        sistemMenusuKur();
        return std::nullopt;
    }

    HataVar motoruBaslat(const PencereKurulumu& k, const YerlesikAyari&) override {
        std::weak_ptr<WebView2Penceresi> zayif = ben();
        HWND h = hwnd;
        Isleyici* kontrolcuHazir = yeniIsleyici([zayif](uintptr_t hr, uintptr_t nesne) -> uintptr_t {
            if (auto q = zayif.lock()) q->bildir(q->kontrolcuGeldi(hr, nesne));
            return 0;
        });
        Isleyici* ortamHazir = yeniIsleyici([zayif, h, kontrolcuHazir](uintptr_t hr, uintptr_t nesne) -> uintptr_t {
            if (auto q = zayif.lock())
                if (auto e = q->ortamGeldi(hr, nesne, h, kontrolcuHazir)) q->bildir(std::move(e));
            return 0;
        });
        auto vw = w(k.Profil);
        auto hr = winapi::CreateCoreWebView2EnvironmentWithOptions(nullptr, vw.ptr(), nullptr, ortamHazir);
        if (!hr) return Hata("ortam oluşturma: WebView2Loader.dll yok");
        return hrHata(static_cast<uint32_t>(*hr), "ortam oluşturma");
    }

    // The environment's answer: the controller is asked for.
    HataVar ortamGeldi(uintptr_t hr, uintptr_t nesne, HWND h, Isleyici* kontrolcuHazir) {
        if (auto e = hrHata(hr, "ortam")) return e;
        if (!nesne) return Hata("ortam: boş nesne");
        ortam = wv2::tut(nesne);
        return hrHata(wv2::Ortam{ortam.al()}.kontrolcuOlustur(h, kontrolcuHazir), "denetleyici oluşturma");
    }
    // The controller's answer: the browser control and its settings.
    HataVar kontrolcuGeldi(uintptr_t hr, uintptr_t nesne) {
        if (auto e = hrHata(hr, "denetleyici")) return e;
        if (!nesne) return Hata("denetleyici: boş nesne");
        ctrl = wv2::tut(nesne);
        uintptr_t t = wv2::Kontrolcu{ctrl.al()}.tarayici();
        if (!t) return Hata("denetleyici: tarayıcı denetimi yok");
        wv = wv2::tut(t);
        if (ComTutamaci a = wv2::Tarayici{wv.al()}.ayarlar()) {
            wv2::Ayarlar s{a.al()};
            s.gelistiriciAraclari(false);
            s.durumCubugu(false);
            s.yakinlastirma(true);
            s.tarayiciTuslari(false);
            if (auto ua = s.kullaniciAjani()) s.kullaniciAjaniYaz(kullaniciAjani(*ua));
        }
        return std::nullopt;
    }

    void bekle(std::chrono::milliseconds enCok) override { birMesaj(enCok); }
    bool acik() const override { return hwnd.load() != nullptr && !yokEdildi; }
    void betikEkle(const std::string& betik) override {
        wv2::Tarayici{wv.al()}.belgeBetigiEkle(kendiSayfasiHaricBetik(betik));
    }
    void olaylariBagla() override;
    void tamEkranKoy(bool acik) override;
    void goster() override {
        if (!tamEkran) winapi::ShowWindow(hwnd, SW_MAXIMIZE);
        winapi::SetForegroundWindow(hwnd);
        wv2::Kontrolcu{ctrl.al()}.gorunur(true);
    }
    void git(const std::string& adres) override { wv2::Tarayici{wv.al()}.git(adres); }
    void dongu() override {
        winapi::winMsg msg{};
        while (true) {
            BOOL r = winapi::GetMessageW(&msg, nullptr, 0, 0).value_or(-1);
            if (r == 0 || r == -1) break;
            winapi::TranslateMessage(&msg);
            winapi::DispatchMessageW(&msg);
        }
    }
    void kapat() override {
        if (acik()) winapi::DestroyWindow(hwnd);
        mesajlariBosalt();
    }
    void kendiSayfasiniGoster(const CevrimdisiGosterim& g) override {
        if (wv) wv2::Tarayici{wv.al()}.metinGoster(g.html);
    }
    void yenidenYukle() override {
        if (wv) wv2::Tarayici{wv.al()}.yenidenYukle();
    }
    void cokmeyleBitir() override {
        cokme = true;
        cikis = true;
        uiDa([this] {
            if (acik()) winapi::DestroyWindow(hwnd);
        });
    }
    HataVar sonuc() const override {
        if (cokme) return yerlesikCokmesi();
        return std::nullopt;
    }
    void betikYurut(const std::string& betikler) override {
        if (!wv || !betikBittiIsleyici || basarisiz(wv2::Tarayici{wv.al()}.betikCalistir(betikler, betikBittiIsleyici)))
            betikBitti();
    }
    // A refused document never commits here (navigation-starting cancels it); should one all
    // the same, the application comes back.
    void geriDon() override {
        if (wv) git(ayar.Adres);
    }

    // ---- operations
    void kapatIste() override {
        cikis = true;
        // Before the window exists the bring-up sees the flag; after it, the close is posted.
        if (HWND h = hwnd) winapi::PostMessageW(h, WM_CLOSE, 0, 0);
    }
    void uyandir() override {
        // Before the window exists the wake-up is lost; the action waits for a later drain.
        if (HWND h = hwnd) winapi::PostMessageW(h, kuyrukMesaji, 0, 0);
    }
    // Only a hidden or minimised window is brought back; a maximised or full-screen one stays as
    // it is (a restore would give it its normal size).
    void one() override {
        HWND h = hwnd;
        if (!winapi::IsWindowVisible(h).value_or(TRUE)) winapi::ShowWindow(h, SW_SHOW);
        if (winapi::IsIconic(h).value_or(FALSE)) winapi::ShowWindow(h, SW_RESTORE);
        if (tamEkran) tamEkranUygula(true);
        winapi::SetForegroundWindow(h);
    }

    void boyutla() {
        if (!ctrl) return;
        winapi::rect r{};
        winapi::GetClientRect(hwnd, &r);
        wv2::Kontrolcu{ctrl.al()}.sinirlar(r);
    }
    winapi::rect ekranAlani() {
        winapi::monitorBilgi m{};
        m.Boyut = sizeof m;
        if (auto mon = winapi::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)) winapi::GetMonitorInfoW(*mon, &m);
        return m.Ekran;
    }
    void sistemMenusuKur() {
        if (ayar.Profil != "uygulama") return;
        auto m = winapi::GetSystemMenu(hwnd, FALSE);
        if (!m || !*m) return;
        sistemMenu = *m;
        auto tam = w(menuTamEkranMetni), ayarlar = w(menuAyarlarMetni);
        winapi::AppendMenuW(sistemMenu, MF_SEPARATOR, 0, nullptr);
        winapi::AppendMenuW(sistemMenu, MF_STRING, menuTamEkran, genis(tam));
        winapi::AppendMenuW(sistemMenu, MF_STRING, menuAyarlar, genis(ayarlar));
        if (ayar.Kiosk) winapi::EnableMenuItem(sistemMenu, menuTamEkran, MF_GRAYED);
    }

    // ---- tray
    void tepsiEkle() override {
        if (!tepsi) tepsi = std::make_unique<TepsiSimgesi>(hwnd.load(), tepsiMesaji, *this);
        tepside = true;
    }
    void balon(const std::string& baslik, const std::string& metin) override {
        tepsiEkle();
        tepsi->balon(baslik, metin);
    }
    void ipucuYaz(const std::string& ipucu) override {
        if (tepsi) tepsi->ipucu(ipucu);
    }

    // ---- window procedure
    LRESULT mesaj(UINT m, WPARAM wp, LPARAM lp);
    void kapatmaKuraliniUygula() {
        auto k = kapatmaKarari(*this);
        if (k.reddet) return;
        if (k.yokEt) {
            winapi::DestroyWindow(hwnd);
            return;
        }
        if (k.tepsiEkle) tepsiEkle();
        winapi::ShowWindow(hwnd, SW_HIDE);
        if (k.balon) balon(ipucuBalonBasligi(), std::string(ipucuBalonMetni));
    }
};

void WebView2Penceresi::tamEkranKoy(bool acik) {
    HWND h = hwnd;
    if (acik) {
        auto r = ekranAlani();
        winapi::SetWindowLongPtrW(h, GWL_STYLE, tamEkranStili);
        // The full monitor rectangle, not the work area: the taskbar is covered too.
        winapi::SetWindowPos(h, HWND_TOP, r.Sol, r.Ust, r.Sag - r.Sol, r.Alt - r.Ust,
                             SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        winapi::SetWindowLongPtrW(h, GWL_STYLE, pencereStili);
        winapi::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        winapi::ShowWindow(h, SW_MAXIMIZE);
    }
    boyutla();
    if (sistemMenu) winapi::CheckMenuItem(sistemMenu, menuTamEkran, acik ? MF_CHECKED : MF_UNCHECKED);
}

LRESULT WebView2Penceresi::mesaj(UINT m, WPARAM wp, LPARAM lp) {
    HWND h = hwnd;
    auto varsayilan = [&] { return winapi::DefWindowProcW(h, m, wp, lp).value_or(0); };
    switch (m) {
        case WM_DESTROY:
            yokEdildi = true;
            tepsi.reset();
            tepside = false;
            if (ctrl) wv2::Kontrolcu{ctrl.al()}.kapat();
            winapi::PostQuitMessage(0);
            return 0;
        case WM_MOVE:
            if (ctrl) wv2::Kontrolcu{ctrl.al()}.konumDegisti();
            return varsayilan();
        case WM_SIZE:
            if (wp == SIZE_MINIMIZED) pencereDurumuDegisti(tamEkran, true);
            boyutla();
            return 0;
        case WM_SETFOCUS:
            if (ctrl) wv2::Kontrolcu{ctrl.al()}.odakla();
            return varsayilan();
        case WM_CLOSE:
            kapatmaKuraliniUygula();
            return 0;
        case WM_ENDSESSION:
            if (wp) oturumBitiyor();
            return varsayilan();
        case WM_KEYDOWN:
            if (wp != VK_F11) return varsayilan();
            tamEkranDegistir();
            return 0;
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == menuTamEkran) {
                tamEkranDegistir();
                return 0;
            }
            if ((wp & 0xFFF0) == menuAyarlar) {
                ayarlarIste();
                return 0;
            }
            return varsayilan();
        case kuyrukMesaji:
            kuyruguBosalt();
            return 0;
        case tepsiMesaji:
            if (tepsi) tepsi->olay(lp);
            return 0;
        default:
            return varsayilan();
    }
}

std::shared_ptr<WebView2Penceresi> etkin() { return std::static_pointer_cast<WebView2Penceresi>(etkinPencere()); }

LRESULT CALLBACK wndProc(HWND hwnd, UINT mesaj, WPARAM wp, LPARAM lp) {
    auto p = etkin();
    // Messages during creation (before the handle is stored) and of earlier windows get the
    // default handling.
    if (!p || !hwnd || p->hwnd != hwnd) return winapi::DefWindowProcW(hwnd, mesaj, wp, lp).value_or(0);
    return p->mesaj(mesaj, wp, lp);
}

void WebView2Penceresi::olaylariBagla() {
    wv2::Tarayici t{wv.al()};
    // Handlers live for ever; they reach the record only while it exists.
    std::weak_ptr<WebView2Penceresi> zayif = ben();
    static int64_t jeton = 0;  // tokens are never used: the handlers are never removed
    t.iletiOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                     auto p = zayif.lock();
                     if (!p || !b) return 0;
                     wv2::WebIletisi i{reinterpret_cast<ComNesne*>(b)};
                     std::string kaynak = i.kaynak();
                     p->iletiGeldi(i.json(), kaynak);
                     return 0;
                 }),
                 jeton);
    // Top-level navigations to anything but http(s) are cancelled (a file dropped on the view
    // arrives as one); mail and telephone links go to the system.
    t.gezinmeOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                       auto p = zayif.lock();
                       if (!p || !b) return 0;
                       wv2::GezinmeBasliyor g{reinterpret_cast<ComNesne*>(b)};
                       if (p->gezinmeBasliyor(g.adres()) != Gezinme::git) g.iptal();
                       return 0;
                   }),
                   jeton);
    // A new top-level document has committed: its address is the view's source now.
    t.belgeOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t) -> uintptr_t {
                     auto p = zayif.lock();
                     if (p && p->wv) p->belgeGeldi(wv2::Tarayici{p->wv.al()}.adres());
                     return 0;
                 }),
                 jeton);
    t.yeniPencereOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                           auto p = zayif.lock();
                           if (!p || !b) return 0;
                           wv2::YeniPencere y{reinterpret_cast<ComNesne*>(b)};
                           if (p->yeniPencere(y.adres())) y.islendi();
                           return 0;
                       }),
                       jeton);
    t.kapanmaOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t) -> uintptr_t {
                       if (auto p = zayif.lock()) p->sayfaKapatmakIstedi();
                       return 0;
                   }),
                   jeton);
    wv2::Kontrolcu{ctrl.al()}.tusOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                                           auto p = zayif.lock();
                                           if (!p || !b) return 0;
                                           wv2::TusOlayi k{reinterpret_cast<ComNesne*>(b)};
                                           if (k.tur() == 0 && k.tus() == VK_F11) {
                                               k.islendi();
                                               p->uiDa([r = p.get()] { r->tamEkranDegistir(); });
                                           }
                                           return 0;
                                       }),
                                       jeton);
    kurtarmaOlaylariniBagla(wv.al(), zayif);
    // The end of every evaluation lets the next gathered scripts go.
    betikBittiIsleyici = yeniIsleyici([zayif](uintptr_t, uintptr_t) -> uintptr_t {
        if (auto p = zayif.lock()) p->betikBitti();
        return 0;
    });
    boyutla();
}

}  // namespace

Sonuc<std::shared_ptr<YerlesikTemel>> yerlesikMotoru(const PencereAyar& ayar) {
    // The loader and its export must be there before anything is created; the binding table keeps
    // the module loaded (the runtime's objects and our handlers outlive this call).
    auto yol = yolBirlestir(programKlasoru, "WebView2Loader.dll");
    if (!varMi(yol)) return hataDon("WebView2Loader.dll yok: " + yol);
    if (!winapi::CreateCoreWebView2EnvironmentWithOptions.var())
        return hataDon("WebView2Loader.dll yüklenemedi ya da CreateCoreWebView2EnvironmentWithOptions yok");

    winapi::SetProcessDpiAwarenessContext(reinterpret_cast<DPI_AWARENESS_CONTEXT>(-4));  // per monitor v2
    winapi::CoInitializeEx(nullptr, coinitTekIplik);                                     // never uninitialised
    ortamAyarla("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", ekTarayiciArgumanlari);
    return std::make_shared<WebView2Penceresi>(ayar);
}
