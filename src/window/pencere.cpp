#include "window/pencere.hpp"

#include "window/tarayici.hpp"

// Until the embedded window exists, every window is a browser window.
void pencereKapat() { tarayiciKapat(); }
bool pencereKapatildiMi() { return tarayiciKapatildiMi(); }
void pencereOne() {}

std::mutex betikKilit;
std::function<void(const std::string&)> betikCalistir;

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
