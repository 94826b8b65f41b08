/*
 * Turns two WebView2 events into calls on the window's own rules: the end of a navigation becomes
 * success, cancel or failure, and a dead process becomes a page loss or a crash. Each handler
 * holds the window weakly and the control as a plain pointer, so registering them does not keep
 * the window alive. The last function wraps a script so that it does nothing on about:blank.
 */
#include "window/kurtarma_windows.hpp"

#include "core/gunluk.hpp"
#include "window/webview2_windows.hpp"
#include "window/yerlesik.hpp"

void kurtarmaOlaylariniBagla(ComNesne* wv, std::weak_ptr<YerlesikTemel> z) {
    static int64_t jeton = 0;  // tokens are never used: the handlers are never removed
    wv2::Tarayici t{wv};
    t.gezinmeBittiOlayi(yeniIsleyici([z, wv](uintptr_t, uintptr_t a) -> uintptr_t {
                            auto p = z.lock();
                            // An event that comes after the window is gone, or without arguments,
                            // ends here.
                            if (!p || !a) return 0;
                            wv2::GezinmeBitti g{reinterpret_cast<ComNesne*>(a)};
                            // A cancelled navigation (replaced by another, a download) is no failure.
                            GezinmeSonucu s = GezinmeSonucu::tamam;
                            if (!g.basarili())
                                s = g.hataDurumu() == wv2::gezinmeBittiYuva::iptalDurumu ? GezinmeSonucu::iptal
                                                                                         : GezinmeSonucu::hata;
                            p->gezinmeBitti(s, wv2::Tarayici{wv}.adres());
                            return 0;
                        }),
                        jeton);
    t.surecHatasiOlayi(yeniIsleyici([z](uintptr_t, uintptr_t a) -> uintptr_t {
                           auto p = z.lock();
                           if (!p || !a) return 0;
                           uint32_t tur = wv2::SurecHatasi{reinterpret_cast<ComNesne*>(a)}.tur();
                           // Other kinds of process failure fall through and change nothing.
                           if (tur == wv2::surecHatasiYuva::sayfaSureciBitti) {
                               p->sayfaSureciKapandi();
                           } else if (tur == wv2::surecHatasiYuva::tarayiciSureciBitti) {
                               // The runtime itself is gone: nothing in this window can come back.
                               gunluk("yerleşik pencerenin tarayıcı süreci beklenmedik biçimde sonlandı");
                               p->cokmeyleBitir();
                           }
                           return 0;
                       }),
                       jeton);
}

std::string kendiSayfasiHaricBetik(const std::string& betik) {
    // The line break before the closing brace matters: a script that ends in a // comment would
    // otherwise swallow the brace.
    return "if(location.href!=='about:blank'){" + betik + "\n}\n";
}
