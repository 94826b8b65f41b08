#include "window/pencere.hpp"

#include "core/metin.hpp"
#include "window/tarayici.hpp"
#include "window/tepsi.hpp"
#include "window/yerlesik.hpp"

void pencereKapat() {
    if (auto p = etkinPencere()) p->kapatIste();
    // A browser window is ended as well, in every case.
    tarayiciKapat();
}

bool pencereKapatildiMi() { return tarayiciKapatildiMi(); }

void pencereOne() {
    if (auto p = etkinPencere()) p->uiDa([r = p.get()] { r->one(); });
}

namespace {
SayfaBaglantisi& baglanti() {
    static SayfaBaglantisi b;
    return b;
}
}  // namespace

void sayfaBaglantisiKur(SayfaBaglantisi b) { baglanti() = std::move(b); }
const SayfaBaglantisi& sayfaBaglantisi() { return baglanti(); }

void bildirimGoster(const std::string& baslik, const std::string& govde) {
    if (auto p = etkinPencere()) p->uiDa([r = p.get(), baslik, govde] { r->balon(baslik, govde); });
}

void okunmamisGoster(int sayi) {
    // Without the tray icon the count is dropped, not kept for later.
    if (auto p = etkinPencere())
        p->uiDa([r = p.get(), sayi] {
            if (r->tepside) r->ipucuYaz(okunmamisIpucu(sayi));
        });
}
