// The embedded window on Windows: bring-up of the WebView2 runtime, the window procedure with
// its UI queue, full screen and the system menu, and the tray.
#include "window/yerlesik_windows.hpp"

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
#include "core/url.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"
#include "window/com_windows.hpp"
#include "window/pencere.hpp"
#include "window/tarayici.hpp"
#include "window/tepsi.hpp"
#include "window/webview2_windows.hpp"
#include "window/yerlesik.hpp"

namespace {

using namespace std::chrono_literals;

constexpr UINT kuyrukMesaji = WM_APP + 1;
constexpr UINT tepsiMesaji = WM_APP + 2;
constexpr UINT menuTamEkran = 0x1010;
constexpr UINT menuAyarlar = 0x1020;

// Tray and COM values (the lean Windows headers leave shellapi.h and objbase.h out).
constexpr UINT nifMesaj = 0x01, nifIkon = 0x02, nifIpucu = 0x04, nifBilgi = 0x10;
constexpr DWORD nimEkle = 0, nimDegistir = 1, nimSil = 2, nimSurum = 4;
constexpr DWORD niifKullanici = 0x04, niifBuyukIkon = 0x20;
constexpr UINT ninBalonTiklandi = 0x0405;
constexpr DWORD coinitTekIplik = 2;  // coinitTekIplik

constexpr LONG_PTR tamEkranStili = 0x90000000;  // WS_POPUP | WS_VISIBLE
constexpr LONG_PTR pencereStili = 0x10CF0000;   // WS_OVERLAPPEDWINDOW | WS_VISIBLE

constexpr const char* ekTarayiciArgumanlari =
    "--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
    "--disable-features=Translate,msSmartScreenProtection";

using OrtamOlustur = HRESULT(WINAPI*)(const char16_t* tarayiciKlasoru, const char16_t* veriKlasoru, void* secenekler,
                                      isleyici* tamamlandi);

LRESULT CALLBACK wndProc(HWND hwnd, UINT mesaj, WPARAM wp, LPARAM lp);

const wchar_t* genis(const GenisMetin& g) { return reinterpret_cast<const wchar_t*>(g.ptr()); }

HINSTANCE programModulu() { return winapi::GetModuleHandleW(nullptr).value_or(nullptr); }

class yerlesikPencere final : public yerlesikTemel {
public:
    using yerlesikTemel::yerlesikTemel;

    std::atomic<HWND> hwnd{nullptr};  // read by other threads to post to it
    comNesne* ctrl = nullptr;
    comNesne* wv = nullptr;
    HMENU sistemMenu = nullptr;
    winapi::rect eskiKonum{};  // kept for the record's layout; nothing reads or writes it
    // Top-level documents committed so far: a script queued for one document is not run in the
    // next. Counted on the UI thread, read by the script runner from any thread.
    std::atomic<uint64_t> belge{0};

    void kapatIste() override {
        HWND h = hwnd;
        if (!h) return;
        cikis = true;
        winapi::PostMessageW(h, WM_CLOSE, 0, 0);
    }
    void uyandir() override {
        // Before the window exists the wake-up is lost; the action waits for a later drain.
        if (HWND h = hwnd) winapi::PostMessageW(h, kuyrukMesaji, 0, 0);
    }
    void bosalt() { kuyruguBosalt(); }

    void boyutla() {
        if (!ctrl) return;
        winapi::rect r{};
        winapi::GetClientRect(hwnd, &r);
        wv2::Kontrolcu{ctrl}.sinirlar(r);
    }

    // ---- full screen, kiosk, system menu
    winapi::rect ekranAlani() {
        winapi::monitorBilgi m{};
        m.Boyut = sizeof m;
        if (auto mon = winapi::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)) winapi::GetMonitorInfoW(*mon, &m);
        return m.Ekran;
    }
    void tamEkranUygula(bool acik) {
        tamEkran = acik;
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
        if (ayar.Profil == "uygulama") tamEkranBildir(acik, ayar.Kiosk);
    }
    void tamEkranDegistir() override {
        if (!ayar.Kiosk) tamEkranUygula(!tamEkran);
    }
    void sistemMenusuKur() {
        if (ayar.Profil != "uygulama") return;
        auto m = winapi::GetSystemMenu(hwnd, FALSE);
        if (!m || !*m) return;
        sistemMenu = *m;
        winapi::AppendMenuW(sistemMenu, MF_SEPARATOR, 0, nullptr);
        winapi::AppendMenuW(sistemMenu, MF_STRING, menuTamEkran, L"Tam ekran\tF11");
        winapi::AppendMenuW(sistemMenu, MF_STRING, menuAyarlar, L"Uygulama ayarları…\tCtrl+,");
        if (ayar.Kiosk) winapi::EnableMenuItem(sistemMenu, menuTamEkran, MF_GRAYED);
    }
    void one() override {
        winapi::ShowWindow(hwnd, SW_RESTORE);
        if (tamEkran) tamEkranUygula(true);
        winapi::SetForegroundWindow(hwnd);
    }

    // ---- tray
    winapi::notifyIconData tepsiVeri() {
        winapi::notifyIconData d{};
        d.Boyut = sizeof d;
        d.Hwnd = hwnd;
        d.Kimlik = 1;
        d.GeriCagriMesaj = tepsiMesaji;
        d.Ikon = winapi::LoadIconW(programModulu(), MAKEINTRESOURCEW(1)).value_or(nullptr);
        return d;
    }
    void tepsiEkle() {
        auto d = tepsiVeri();
        d.Bayrak = nifMesaj | nifIkon | nifIpucu;
        utf16Kopyala(d.Ipucu, urun().Ad);
        winapi::Shell_NotifyIconW(nimEkle, &d);
        d.SurumVeyaSure = 4;  // NOTIFYICON_VERSION_4: the event in the low 16 bits
        winapi::Shell_NotifyIconW(nimSurum, &d);
        tepside = true;
    }
    void tepsiKaldir() {
        if (!tepside) return;
        auto d = tepsiVeri();
        winapi::Shell_NotifyIconW(nimSil, &d);
        tepside = false;
    }
    void balon(const std::string& baslik, const std::string& metin) override {
        if (!tepside) tepsiEkle();
        auto d = tepsiVeri();
        d.Bayrak = nifBilgi;
        utf16Kopyala(d.BilgiBaslik, baslik);
        utf16Kopyala(d.Bilgi, metin.empty() ? std::string(" ") : metin);
        d.BilgiBayrak = niifKullanici | niifBuyukIkon;
        winapi::Shell_NotifyIconW(nimDegistir, &d);
    }
    void ipucuYaz(const std::string& ipucu) override {
        auto d = tepsiVeri();
        d.Bayrak = nifIpucu;
        utf16Kopyala(d.Ipucu, ipucu);
        winapi::Shell_NotifyIconW(nimDegistir, &d);
    }
    void tepsiMenusuAc() {
        auto m = winapi::CreatePopupMenu();
        if (!m || !*m) return;
        for (const auto& o : tepsiMenusu()) {
            if (o.kimlik == 0) {
                winapi::AppendMenuW(*m, MF_SEPARATOR, 0, nullptr);
            } else {
                auto t = w(o.metin);
                winapi::AppendMenuW(*m, MF_STRING, o.kimlik, genis(t));
            }
        }
        winapi::nokta n{};
        winapi::GetCursorPos(&n);
        winapi::SetForegroundWindow(hwnd);
        int secim = winapi::TrackPopupMenu(*m, TPM_RETURNCMD | TPM_RIGHTBUTTON, n.X, n.Y, 0, hwnd, nullptr).value_or(0);
        winapi::DestroyMenu(*m);
        tepsiSecildi(*this, secim);
    }
    void tepsiOlayi(LPARAM lp) {
        switch (LOWORD(lp)) {
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK:
            case ninBalonTiklandi:
                one();
                break;
            case WM_CONTEXTMENU:
            case WM_RBUTTONUP:
                tepsiMenusuAc();
                break;
            default:
                break;
        }
    }

    // ---- window procedure
    LRESULT mesaj(UINT m, WPARAM wp, LPARAM lp) {
        HWND h = hwnd;
        auto varsayilan = [&] { return winapi::DefWindowProcW(h, m, wp, lp).value_or(0); };
        switch (m) {
            case WM_DESTROY:
                tepsiKaldir();
                if (ctrl) wv2::Kontrolcu{ctrl}.kapat();
                winapi::PostQuitMessage(0);
                return 0;
            case WM_MOVE:
                if (ctrl) wv2::Kontrolcu{ctrl}.konumDegisti();
                return varsayilan();
            case WM_SIZE:
                boyutla();
                return 0;
            case WM_SETFOCUS:
                if (ctrl) wv2::Kontrolcu{ctrl}.odakla();
                return varsayilan();
            case WM_CLOSE:
                if (kioskKapatmayiReddet()) return 0;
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
                bosalt();
                return 0;
            case tepsiMesaji:
                tepsiOlayi(lp);
                return 0;
            default:
                return varsayilan();
        }
    }
    void kapatmaKuraliniUygula() {
        auto k = kapatmaKarari(*this);
        if (k.yokEt) {
            winapi::DestroyWindow(hwnd);
            return;
        }
        if (k.tepsiEkle) tepsiEkle();
        winapi::ShowWindow(hwnd, SW_HIDE);
        if (k.balon) balon(ipucuBalonBasligi(), std::string(ipucuBalonMetni));
    }

    // Kiosk: the user's close (Alt+F4, the system menu, the taskbar) is refused; pencereKapat,
    // the tray's exit and the update's quit mark the close as final first.
    bool kioskKapatmayiReddet() const { return ayar.Kiosk && !cikis; }

    // ---- the page's documents
    // Whether the view's current document may get the shell's scripts (kopruKaynagiMi).
    bool belgeKopruyeAcik() { return wv && kopruKaynagiMi(ayar.Adres, wv2::Tarayici{wv}.adres()); }
    // Runs a script queued for document `no`, only while that document is there and passes.
    void belgeyeBetik(uint64_t no, const std::string& betik) {
        if (belge == no && belgeKopruyeAcik()) wv2::Tarayici{wv}.betikCalistir(betik);
    }
    void gezinmeOlaylariKur(const std::weak_ptr<yerlesikPencere>& zayif);

    // ---- set-up of the control (controller ready)
    void kur(const std::shared_ptr<yerlesikPencere>& ben);
};

// Top-level navigations to anything but http(s) are refused (a dropped file arrives as one);
// mail and telephone links go on to the system as the runtime hands them. A committed document
// closes what the previous one held.
void yerlesikPencere::gezinmeOlaylariKur(const std::weak_ptr<yerlesikPencere>& zayif) {
    static int64_t jeton = 0;  // never used: the handlers are never removed
    wv2::Tarayici t{wv};
    t.gezinmeOlayi(yeniIsleyici([](uintptr_t, uintptr_t b) -> uintptr_t {
                       if (!b) return 0;
                       wv2::GezinmeBasliyor g{reinterpret_cast<comNesne*>(b)};
                       if (ustGezinme(g.adres()) == Gezinme::reddet) g.iptal();
                       return 0;
                   }),
                   jeton);
    t.belgeOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t) -> uintptr_t {
                     auto p = zayif.lock();
                     if (!p) return 0;
                     ++p->belge;
                     if (const auto& b = sayfaBaglantisi().belgeDegisti) b();
                     return 0;
                 }),
                 jeton);
}

std::shared_ptr<yerlesikPencere> etkin() { return std::static_pointer_cast<yerlesikPencere>(etkinPencere()); }

LRESULT CALLBACK wndProc(HWND hwnd, UINT mesaj, WPARAM wp, LPARAM lp) {
    auto p = etkin();
    // Messages during creation (before the handle is stored) and of earlier windows get the
    // default handling.
    if (!p || !hwnd || p->hwnd != hwnd) return winapi::DefWindowProcW(hwnd, mesaj, wp, lp).value_or(0);
    return p->mesaj(mesaj, wp, lp);
}

void yerlesikPencere::kur(const std::shared_ptr<yerlesikPencere>& ben) {
    wv2::Tarayici t{wv};
    if (comNesne* a = t.ayarlar()) {
        wv2::Ayarlar s{a};
        s.gelistiriciAraclari(false);
        s.durumCubugu(false);
        s.yakinlastirma(true);
        s.tarayiciTuslari(false);
        if (auto ua = s.kullaniciAjani()) s.kullaniciAjaniYaz(kullaniciAjani(*ua));
    }
    if (const auto& b = sayfaBaglantisi().betik) t.belgeBetigiEkle(b());

    // Handlers live for ever; they reach the record only while it exists.
    std::weak_ptr<yerlesikPencere> zayif = ben;
    static int64_t jeton = 0;  // tokens are never used: the handlers are never removed
    t.iletiOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                     auto p = zayif.lock();
                     if (!p || !b) return 0;
                     wv2::WebIletisi i{reinterpret_cast<comNesne*>(b)};
                     std::string kaynak = i.kaynak();
                     webIletisi(p, i.json(), kaynak);
                     return 0;
                 }),
                 jeton);
    gezinmeOlaylariKur(zayif);
    t.yeniPencereOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                           auto p = zayif.lock();
                           if (!p || !b) return 0;
                           wv2::YeniPencere y{reinterpret_cast<comNesne*>(b)};
                           if (yeniPencereIstegi(p->ayar, y.adres())) y.islendi();
                           return 0;
                       }),
                       jeton);
    t.kapanmaOlayi(yeniIsleyici([](uintptr_t, uintptr_t) -> uintptr_t {
                       pencereKapat();
                       return 0;
                   }),
                   jeton);
    wv2::Kontrolcu{ctrl}.tusOlayi(yeniIsleyici([zayif](uintptr_t, uintptr_t b) -> uintptr_t {
                                      auto p = zayif.lock();
                                      if (!p || !b) return 0;
                                      wv2::TusOlayi k{reinterpret_cast<comNesne*>(b)};
                                      if (k.tur() == 0 && k.tus() == VK_F11) {
                                          k.islendi();
                                          p->uiDa([r = p.get()] { r->tamEkranDegistir(); });
                                      }
                                      return 0;
                                  }),
                                  jeton);
    boyutla();
}

// One waiting message of the thread, or a fifth of the slice asleep.
void birMesaj(winapi::winMsg& msg, std::chrono::milliseconds dilim) {
    if (winapi::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE).value_or(FALSE)) {
        winapi::TranslateMessage(&msg);
        winapi::DispatchMessageW(&msg);
    } else {
        std::this_thread::sleep_for(dilim / 5);
    }
}

// What is left after a failed bring-up: the destroyed window's clean-up runs here and its quit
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

// Clears etkinPencere on every way out, and the runner (then the page's ports) first once it
// was published.
struct Cikis {
    bool betikVar = false;
    ~Cikis() {
        if (betikVar) betikKaldir();
        etkinPencereKoy(nullptr);
    }
};

}  // namespace

void utf16KopyalaIc(wchar_t* hedef, size_t birim, std::string_view metin) {
    auto u = utf16Kes(metin, birim);
    if (!u || birim == 0) return;
    std::copy(u->begin(), u->end(), hedef);
    hedef[u->size()] = 0;
}

HataVar yerlesikCalistir(const PencereAyar& ayar, const YerlesikAyari& ic) {
    // 1. The loader and its export must be there before anything is created. The module stays
    // loaded: the runtime's objects and our handlers outlive this call.
    auto yol = yolBirlestir(programKlasoru, "WebView2Loader.dll");
    if (!varMi(yol)) return yerlesikYok();
    auto g = w(yol);
    ModulTutamaci dll(LoadLibraryW(genis(g)));
    if (!dll) return yerlesikYok();
    auto ortamOlustur = reinterpret_cast<OrtamOlustur>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll.al(), "CreateCoreWebView2EnvironmentWithOptions")));
    if (!ortamOlustur) return yerlesikYok();
    dll.birak();  // kept for the life of the process

    winapi::SetProcessDpiAwarenessContext(reinterpret_cast<DPI_AWARENESS_CONTEXT>(-4));  // per monitor v2
    winapi::CoInitializeEx(nullptr, coinitTekIplik);                                     // never uninitialised
    ortamAyarla("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", ekTarayiciArgumanlari);
    HINSTANCE modul = programModulu();
    sinifKaydet(modul);

    auto p = std::make_shared<yerlesikPencere>(ayar);
    etkinPencereKoy(p);
    Cikis cikis;

    std::string baslik = ayar.Baslik.empty() ? urun().Ad : ayar.Baslik;
    int gen = ayar.Genislik == 0 ? 1366 : ayar.Genislik;
    int yuk = ayar.Genislik == 0 ? 820 : ayar.Yukseklik;
    auto bw = w(baslik);
    HWND h = winapi::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(pencereSinifi.data()), genis(bw), WS_OVERLAPPEDWINDOW,
                                     CW_USEDEFAULT, CW_USEDEFAULT, gen, yuk, nullptr, nullptr, modul, nullptr)
                 .value_or(nullptr);
    if (!h) return yerlesikYok();
    p->hwnd = h;
    const DWORD koyu = 1;
    winapi::DwmSetWindowAttribute(h, 20, &koyu, sizeof koyu);  // DWMWA_USE_IMMERSIVE_DARK_MODE

    auto veri = yolBirlestir(veriKlasoru, "WebView2-" + ayar.Profil);
    klasorOlustur(veri, 0700);

    std::weak_ptr<yerlesikPencere> zayif = p;
    isleyici* kontrolcuHazir = yeniIsleyici([zayif](uintptr_t hr, uintptr_t nesne) -> uintptr_t {
        auto q = zayif.lock();
        if (!q) return 0;
        if (basarisiz(hr) || !nesne) {
            q->bildir(yerlesikYok());
            return 0;
        }
        q->ctrl = wv2::tut(nesne);
        uintptr_t t = wv2::Kontrolcu{q->ctrl}.tarayici();
        if (!t) {
            q->bildir(yerlesikYok());
            return 0;
        }
        q->wv = wv2::tut(t);
        q->kur(q);
        q->bildir(std::nullopt);
        return 0;
    });
    isleyici* ortamHazir = yeniIsleyici([zayif, h, kontrolcuHazir](uintptr_t hr, uintptr_t nesne) -> uintptr_t {
        auto q = zayif.lock();
        if (!q) return 0;
        if (basarisiz(hr) || !nesne) {
            q->bildir(yerlesikYok());
            return 0;
        }
        comNesne* ortam = wv2::tut(nesne);
        if (basarisiz(wv2::Ortam{ortam}.kontrolcuOlustur(h, kontrolcuHazir))) q->bildir(yerlesikYok());
        return 0;
    });

    auto vw = w(veri);
    if (basarisiz(static_cast<uint32_t>(ortamOlustur(nullptr, vw.ptr(), nullptr, ortamHazir)))) {
        winapi::DestroyWindow(h);
        mesajlariBosalt();
        return yerlesikYok();
    }

    winapi::winMsg msg{};
    auto son = std::chrono::steady_clock::now() + ic.hazirlikSuresi;
    while (true) {
        if (auto sonuc = p->hazir.dene()) {
            if (*sonuc) {
                winapi::DestroyWindow(h);
                mesajlariBosalt();
                return *sonuc;
            }
            break;
        }
        if (std::chrono::steady_clock::now() >= son) {
            winapi::DestroyWindow(h);
            mesajlariBosalt();
            return yerlesikYok();
        }
        birMesaj(msg, 50ms);
    }

    // Ready: the page's script runner only queues the script for this thread.
    betikYayinla([zayif](const std::string& betik) {
        if (auto q = zayif.lock()) q->uiDa([r = q.get(), no = q->belge.load(), betik] { r->belgeyeBetik(no, betik); });
    });
    cikis.betikVar = true;

    p->sistemMenusuKur();
    p->tamEkranUygula(tamEkranTercihi(ayar));
    if (!p->tamEkran) winapi::ShowWindow(h, SW_MAXIMIZE);
    winapi::SetForegroundWindow(h);
    if (urun().Tepside && ayar.Profil == "uygulama") p->tepsiEkle();
    wv2::Kontrolcu{p->ctrl}.gorunur(true);
    wv2::Tarayici{p->wv}.git(ayar.Adres);
    gunluk("yerleşik pencere açıldı (WebView2)");

    while (true) {
        BOOL r = winapi::GetMessageW(&msg, nullptr, 0, 0).value_or(-1);
        if (r == 0 || r == -1) break;
        winapi::TranslateMessage(&msg);
        winapi::DispatchMessageW(&msg);
    }
    return std::nullopt;
}
