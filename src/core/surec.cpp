#include "core/surec.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include "core/bicim.hpp"
#include "core/gorev.hpp"
#include "core/surec_ic.hpp"

using namespace std::chrono_literals;

namespace {
// Records of children still running when the program ends (or no task could reap them): kept
// for the process, never destroyed, since their pipe tasks may still read into them.
void surecBirak(std::shared_ptr<surecIc::SurecDurumu> d) {
    static auto* m = new std::mutex;
    static auto* birakilan = new std::vector<std::shared_ptr<surecIc::SurecDurumu>>;
    // The pipe tasks outlive the program here: a grandchild may hold the pipes for as long as it
    // runs, so no join can be bounded. They touch only this record, which is never freed. The
    // object is gone, so nobody else joins them.
    for (auto* t : {&d->yazici, &d->ciktiOkuyucu, &d->hataOkuyucu})
        if (t->joinable()) t->detach();
    std::lock_guard k(*m);
    birakilan->push_back(std::move(d));
}
}  // namespace

Hata surecIc::cikisHatasi(long long kod) { return hata("çıkış kodu %d", kod); }

std::optional<HataVar> surecIc::SurecDurumu::bittiyse() {
    std::lock_guard k(sonucKilidi);
    if (!bitti) return std::nullopt;
    return sonuc;
}

HataVar surecIc::SurecDurumu::bekle() {
    std::lock_guard b(bekleKilidi);
    if (auto s = bittiyse()) return *s;
    Bitis son = sistemBekle();
    for (auto* t : {&yazici, &ciktiOkuyucu, &hataOkuyucu})
        if (t->joinable()) t->join();
    std::lock_guard s(sonucKilidi);
    bitti = true;
    sonuc = son.hata;
    kod = son.kod;
    return sonuc;
}

void surecIc::SurecDurumu::ekle(std::string SurecDurumu::*hedef, const char* veri, size_t n) {
    std::lock_guard k(ciktiKilidi);
    (this->*hedef).append(veri, n);
}

surecIc::OrtakSurec::~OrtakSurec() {
    if (d->bittiyse()) return;
    // Polled, not a blocking wait: at the program's end the task must stop within its deadline.
    bool basladi = arkaPlanda("süreç toplayıcı", [d = d](std::stop_token dur) {
        while (!d->sistemdeBitti())
            if (durBekle(dur, 250ms)) return surecBirak(d);
        d->bekle();
    });
    if (!basladi) surecBirak(d);
}

std::optional<int> surecIc::OrtakSurec::cikisKodu() const {
    std::lock_guard k(d->sonucKilidi);
    return d->kod;
}

std::string surecIc::OrtakSurec::cikti() {
    std::lock_guard k(d->ciktiKilidi);
    return d->cikti;
}

std::string surecIc::OrtakSurec::hataCikti() {
    std::lock_guard k(d->ciktiKilidi);
    return d->hataCikti;
}

Sonuc<SurecSonucu> komutCalistir(const SurecAyar& ayar) {
    auto s = surecBaslat(ayar);
    if (!s) return hataDon(s.error());
    {
        // A command run by a background task ends when the task is asked to stop.
        std::stop_callback oldur(gorevDurdurmasi(), [&] { (*s)->oldur(); });
        (*s)->bekle();  // a non-zero exit is told by the code, not as a failure
    }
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
