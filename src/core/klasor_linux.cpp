#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/klasor_ic.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"

std::string veriKoku() {
    if (auto k = ortamDegeri("LOCALAPPDATA"); !k.empty()) return k;
    if (auto k = ortamDegeri("XDG_DATA_HOME"); !k.empty()) return k;
    return yolBirlestir(evKlasoru(), ".local", "share");
}

std::string phpProgramAdi() { return "php"; }

std::string phpYoldaki() {
    // The console's "bilgi" asks on every call. The search of PATH is made again only when PATH
    // changed, when the program found is gone, or, with none found, a few seconds later (a PHP
    // installed meanwhile is then seen).
    struct Bulunan {
        std::shared_mutex kilit;
        std::string yollar, yol;
        std::chrono::steady_clock::time_point zaman;
        bool var = false;
    };
    static auto* b = new Bulunan;
    auto yollar = ortamDegeri("PATH");
    auto simdi = std::chrono::steady_clock::now();
    auto gecerli = [&] {
        return b->var && b->yollar == yollar &&
               (b->yol.empty() ? simdi - b->zaman < std::chrono::seconds(3) : varMi(b->yol));
    };
    {
        std::shared_lock k(b->kilit);
        if (gecerli()) return b->yol;
    }
    std::lock_guard k(b->kilit);
    if (!gecerli()) {
        b->yol = yolundaBul("php");
        b->yollar = std::move(yollar);
        b->zaman = simdi;
        b->var = true;
    }
    return b->yol;
}
