#include "window/pencere.hpp"

#include "window/tarayici.hpp"

// Until the embedded window exists, every window is a browser window.
void pencereKapat() { tarayiciKapat(); }
bool pencereKapatildiMi() { return tarayiciKapatildiMi(); }
void pencereOne() {}

namespace {
SayfaBaglantisi& baglanti() {
    static SayfaBaglantisi b;
    return b;
}
}  // namespace

void sayfaBaglantisiKur(SayfaBaglantisi b) { baglanti() = std::move(b); }
const SayfaBaglantisi& sayfaBaglantisi() { return baglanti(); }

void bildirimGoster(const std::string&, const std::string&) {}
void okunmamisGoster(int) {}
