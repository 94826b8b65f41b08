// In-process dispatch of a reply-bearing page message ("surum"): the time from handing the text to
// the dispatcher until the page-script runner is called with the reply, directly on the calling
// thread and through sayfaIletisi's pool. Reference in the same run: parsing the message and
// writing a reply of the same shape with the same JSON library, nothing else.
//   kopru_dagitim [calls, default 100000] [runs, default 5]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/dagitici.hpp"
#include "bridge/kopru.hpp"
#include "core/sayfa.hpp"

const char* urunKodu = "ravik";

namespace {

using Saat = std::chrono::steady_clock;
using nlohmann::json;

struct Olcum {
    double medyan, p99, saniyede;
};

Olcum ozet(std::vector<double>& us, double toplamS) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.size() / toplamS};
}

std::string ileti(int i) { return R"({"t":"surum","n":)" + std::to_string(i) + "}"; }

std::atomic<size_t> sonUzunluk{0};

Olcum dogrudan(int adet) {
    Dagitici d(varsayilanDagiticiAyari(), std::make_shared<PortTablosu>());
    std::vector<double> us;
    us.reserve(adet);
    auto bas = Saat::now();
    for (int i = 1; i <= adet; ++i) {
        auto m = ileti(i);
        auto a = Saat::now();
        d.isle(m, "http://127.0.0.1:1/", "http://127.0.0.1:1/", {}, {});
        us.push_back(std::chrono::duration<double, std::micro>(Saat::now() - a).count());
    }
    return ozet(us, std::chrono::duration<double>(Saat::now() - bas).count());
}

Olcum referans(int adet) {
    std::vector<double> us;
    us.reserve(adet);
    auto bas = Saat::now();
    for (int i = 1; i <= adet; ++i) {
        auto m = ileti(i);
        auto a = Saat::now();
        auto j = json::parse(m);
        json y = {{"n", j["n"]}, {"ok", true}, {"veri", {{"urun", "ravik"}, {"ad", "RAVIK Kasa"}, {"surum", "2.2.0"}}}};
        sonUzunluk = ("window.__quorvinAl && window.__quorvinAl(" + y.dump() + ")").size();
        us.push_back(std::chrono::duration<double, std::micro>(Saat::now() - a).count());
    }
    return ozet(us, std::chrono::duration<double>(Saat::now() - bas).count());
}

// The page: only the length of what reached it is kept.
bool sayfaya(const std::string& b) {
    sonUzunluk = b.size();
    return true;
}

SayfaBaglantisi sayfayaBaglan() {
    SayfaBaglantisi b;
    b.betikCalistir = sayfaya;
    return b;
}

// Through the pool: one message at a time, so the figure is the hand-off's latency, not queueing.
Olcum havuzdan(int adet) {
    std::mutex m;
    std::condition_variable k;
    bool geldi = false;
    SayfaBaglantisi b;
    b.betikCalistir = [&](const std::string& betik) {
        sonUzunluk = betik.size();
        std::lock_guard l2(m);
        geldi = true;
        k.notify_one();
        return true;
    };
    sayfaBaglantisiKur(std::move(b));
    std::vector<double> us;
    us.reserve(adet);
    auto bas = Saat::now();
    for (int i = 1; i <= adet; ++i) {
        auto metin = ileti(i);
        auto a = Saat::now();
        sayfaIletisi(metin, "http://127.0.0.1:1/", "http://127.0.0.1:1/", {}, {});
        std::unique_lock l(m);
        k.wait(l, [&] { return geldi; });
        geldi = false;
        us.push_back(std::chrono::duration<double, std::micro>(Saat::now() - a).count());
    }
    auto o = ozet(us, std::chrono::duration<double>(Saat::now() - bas).count());
    sayfaBaglantisiKur({});
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    int adet = argc > 1 ? std::atoi(argv[1]) : 100000;
    int tur = argc > 2 ? std::atoi(argv[2]) : 5;
    sayfaBaglantisiKur(sayfayaBaglan());
    dogrudan(adet / 10);  // warm-up
    referans(adet / 10);
    std::vector<Olcum> d, r, h;
    for (int i = 0; i < tur; ++i) {
        sayfaBaglantisiKur(sayfayaBaglan());
        d.push_back(dogrudan(adet));
        r.push_back(referans(adet));
        h.push_back(havuzdan(adet / 10));
    }
    auto satir = [](const char* ad, std::vector<Olcum>& v) {
        std::vector<double> md, p, s;
        for (auto& o : v) md.push_back(o.medyan), p.push_back(o.p99), s.push_back(o.saniyede);
        std::sort(md.begin(), md.end());
        std::sort(p.begin(), p.end());
        std::sort(s.begin(), s.end());
        std::printf("%-26s median %7.2f us   p99 %7.2f us (runs %.2f-%.2f)   %9.0f calls/s\n", ad, md[md.size() / 2],
                    p[p.size() / 2], p.front(), p.back(), s[s.size() / 2]);
        return std::pair{md[md.size() / 2], p[p.size() / 2]};
    };
    std::printf("%d calls x %d runs (pool: %d one at a time); medians over the runs\n", adet, tur, adet / 10);
    auto [dm, dp] = satir("dispatcher, caller thread", d);
    auto [rm, rp] = satir("reference (parse + reply)", r);
    auto [hm, hp] = satir("sayfaIletisi via the pool", h);
    std::printf("ratio dispatcher / reference: median %.2f, p99 %.2f\n", dm / rm, dp / rp);
    std::printf("ratio pool / reference:       median %.2f, p99 %.2f\n", hm / rm, hp / rp);
    std::printf("goal p99 <= 100 us: dispatcher %s, pool %s\n", dp <= 100 ? "met" : "NOT met",
                hp <= 100 ? "met" : "NOT met");
    return 0;
}
