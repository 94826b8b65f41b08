#include "core/surec.hpp"

#include <algorithm>
#include <thread>

Sonuc<SurecSonucu> komutCalistir(const SurecAyar& ayar) {
    auto s = surecBaslat(ayar);
    if (!s) return hataDon(s.error());
    (*s)->bekle();  // a non-zero exit is told by the code, not as a failure
    SurecSonucu o;
    o.cikisKodu = (*s)->cikisKodu().value_or(-1);
    o.cikti = (*s)->cikti();
    o.hataCikti = (*s)->hataCikti();
    return o;
}

bool surecBekle(Surec& surec, std::chrono::milliseconds sure) {
    // Polled: the platforms wait for a process without a time-out. Short first, so that a quick
    // command costs little, then at most 50 ms apart.
    auto son = std::chrono::steady_clock::now() + sure;
    auto ara = std::chrono::milliseconds(1);
    while (surec.calisiyorMu()) {
        auto simdi = std::chrono::steady_clock::now();
        if (simdi >= son) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(ara, son - simdi));
        ara = std::min(ara * 2, std::chrono::milliseconds(50));
    }
    return true;
}
