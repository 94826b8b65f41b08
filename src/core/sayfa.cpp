#include "core/sayfa.hpp"

std::mutex betikKilit;
std::function<void(const std::string&)> betikCalistir;
std::atomic<bool> sayfaTamEkran{false};
std::atomic<bool> sayfaKiosk{false};

bool betikCalistirVarsa(const std::string& betik) {
    std::function<void(const std::string&)> f;
    {
        std::lock_guard k(betikKilit);
        f = betikCalistir;
    }
    if (!f) return false;
    f(betik);
    return true;
}

namespace {
SayfaBaglantisi& baglanti() {
    static auto* b = new SayfaBaglantisi;  // never destroyed: see sayfa.hpp
    return *b;
}
}  // namespace

void sayfaBaglantisiKur(SayfaBaglantisi b) { baglanti() = std::move(b); }
const SayfaBaglantisi& sayfaBaglantisi() { return baglanti(); }
