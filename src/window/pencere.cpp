#include "window/pencere.hpp"

#include "window/tarayici.hpp"
#include "window/yerlesik_platform.hpp"

namespace {
SayfaBaglantisi& baglanti() {
    static SayfaBaglantisi b;
    return b;
}
}  // namespace

void pencereKapat() {
    yerlesikKapat();
    tarayiciKapat();
}
bool pencereKapatildiMi() { return yerlesikKapatildiMi() || tarayiciKapatildiMi(); }
void pencereOne() { yerlesikOne(); }

void sayfaBaglantisiKur(SayfaBaglantisi b) { baglanti() = std::move(b); }
const SayfaBaglantisi& sayfaBaglantisi() { return baglanti(); }

void bildirimGoster(const std::string& baslik, const std::string& govde) { yerlesikBildirim(baslik, govde); }
void okunmamisGoster(int sayi) { yerlesikOkunmamis(sayi); }
