#include "window/kurtarma_windows.hpp"

#include "core/gunluk.hpp"
#include "window/webview2_windows.hpp"

std::shared_ptr<WvKurtarma> WvKurtarma::kur(WvKurtarmaBaglami b) {
    auto k = std::make_shared<WvKurtarma>(std::move(b));
    std::weak_ptr<WvKurtarma> z = k;
    static int64_t jeton = 0;  // tokens are never used: the handlers are never removed
    wv2::Tarayici t{k->b.wv};
    t.gezinmeBittiOlayi(yeniIsleyici([z](uintptr_t, uintptr_t a) -> uintptr_t {
                            auto k = z.lock();
                            if (!k || !a) return 0;
                            wv2::GezinmeBitti g{reinterpret_cast<comNesne*>(a)};
                            bool basarili = g.basarili();
                            k->gezinmeBitti(basarili, basarili ? 0 : g.hataDurumu());
                            return 0;
                        }),
                        jeton);
    t.surecHatasiOlayi(yeniIsleyici([z](uintptr_t, uintptr_t a) -> uintptr_t {
                           auto k = z.lock();
                           if (!k || !a) return 0;
                           k->surecHatasi(wv2::SurecHatasi{reinterpret_cast<comNesne*>(a)}.tur());
                           return 0;
                       }),
                       jeton);
    return k;
}

void WvKurtarma::gezinmeBitti(bool basarili, uint32_t durum) {
    GezinmeSonucu s = basarili                                      ? GezinmeSonucu::tamam
                      : durum == wv2::gezinmeBittiYuva::iptalDurumu ? GezinmeSonucu::iptal
                                                                    : GezinmeSonucu::hata;
    auto g = kurtarici.gezinmeBitti(s, wv2::Tarayici{b.wv}.adres());
    if (!g) return;
    std::weak_ptr<WvKurtarma> z = weak_from_this();
    b.sonra([z, html = std::move(g->html)] {
        if (auto k = z.lock()) wv2::Tarayici{k->b.wv}.metinGoster(html);
    });
}

void WvKurtarma::surecHatasi(uint32_t tur) {
    if (tur == wv2::surecHatasiYuva::tarayiciSureciBitti) {
        // The runtime itself is gone: nothing in this window can come back.
        gunluk("yerleşik pencerenin tarayıcı süreci beklenmedik biçimde sonlandı");
        b.cokmeyleBitir();
        return;
    }
    if (tur != wv2::surecHatasiYuva::sayfaSureciBitti) return;
    if (!kurtarici.surecKapandi(SayfaKurtarici::Saat::now())) {
        gunluk("yerleşik pencerenin sayfa süreci beklenmedik biçimde sonlandı");
        b.cokmeyleBitir();
        return;
    }
    std::weak_ptr<WvKurtarma> z = weak_from_this();
    b.sonra([z] {
        if (auto k = z.lock()) wv2::Tarayici{k->b.wv}.yenidenYukle();
    });
}

std::string kendiSayfasiHaricBetik(const std::string& betik) {
    return "if(location.href!=='about:blank'){" + betik + "\n}\n";
}
