// In-process dispatch of a reply-bearing page message ("surum"): the time from handing the text to
// the dispatcher until the page-script runner is called with the reply, directly on the calling
// thread and through sayfaIletisi's pool. References in the same run: parsing the message and
// writing a reply of the same shape with the same JSON library, nothing else; and for the pool,
// the same dispatch handed to one bare thread that sleeps between messages.
//   kopru_dagitim [calls, default 100000] [runs, default 5] [goal of the pool's p99 in us, default 50]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/dagitici.hpp"
#include "bridge/kopru.hpp"
#include "core/sayfa.hpp"
#include "gorev_sonu.hpp"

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

// The caller's side of a hand-off: the reply's arrival, looked for briefly and then slept on, the
// same for the pool and for its reference, so the two differ only in how the work is handed over.
struct Varis {
    std::mutex m;
    std::condition_variable k;
    std::atomic<bool> geldi{false};
    void bildir() {
        std::lock_guard l(m);
        geldi = true;
        k.notify_one();
    }
    void bekle() {
        auto son = Saat::now() + std::chrono::microseconds(200);
        while (!geldi.load(std::memory_order_acquire) && Saat::now() < son) std::this_thread::yield();
        std::unique_lock l(m);
        k.wait(l, [&] { return geldi.load(); });
        geldi = false;
    }
};

void varisaBaglan(Varis& v) {
    SayfaBaglantisi b;
    b.betikCalistir = [&v](const std::string& betik) {
        sonUzunluk = betik.size();
        v.bildir();
        return true;
    };
    sayfaBaglantisiKur(std::move(b));
}

// Through the pool: one message at a time, so the figure is the hand-off's latency, not queueing.
Olcum havuzdan(int adet) {
    Varis v;
    varisaBaglan(v);
    std::vector<double> us;
    us.reserve(adet);
    auto bas = Saat::now();
    for (int i = 1; i <= adet; ++i) {
        auto metin = ileti(i);
        auto a = Saat::now();
        sayfaIletisi(metin, "http://127.0.0.1:1/", "http://127.0.0.1:1/", {}, {});
        v.bekle();
        us.push_back(std::chrono::duration<double, std::micro>(Saat::now() - a).count());
    }
    auto o = ozet(us, std::chrono::duration<double>(Saat::now() - bas).count());
    sayfaBaglantisiKur({});
    return o;
}

// Reference for the pool: the same dispatch handed to one bare thread that sleeps on a condition
// variable between messages (the plain hand-off).
Olcum yalinDevir(int adet) {
    Varis v;
    varisaBaglan(v);
    Dagitici d(varsayilanDagiticiAyari(), std::make_shared<PortTablosu>());
    std::mutex m;
    std::condition_variable k;
    std::string bekleyen;
    bool var = false, bitti = false;
    std::thread isci([&] {
        std::unique_lock l(m);
        while (true) {
            k.wait(l, [&] { return var || bitti; });
            if (!var) return;
            auto metin = std::move(bekleyen);
            var = false;
            l.unlock();
            d.isle(metin, "http://127.0.0.1:1/", "http://127.0.0.1:1/", {}, {});
            l.lock();
        }
    });
    std::vector<double> us;
    us.reserve(adet);
    auto bas = Saat::now();
    for (int i = 1; i <= adet; ++i) {
        auto metin = ileti(i);
        auto a = Saat::now();
        {
            std::lock_guard l(m);
            bekleyen = std::move(metin);
            var = true;
        }
        k.notify_one();
        v.bekle();
        us.push_back(std::chrono::duration<double, std::micro>(Saat::now() - a).count());
    }
    auto o = ozet(us, std::chrono::duration<double>(Saat::now() - bas).count());
    {
        std::lock_guard l(m);
        bitti = true;
    }
    k.notify_one();
    isci.join();
    sayfaBaglantisiKur({});
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    GorevSonu gorevSonu;
    int adet = argc > 1 ? std::atoi(argv[1]) : 100000;
    int tur = argc > 2 ? std::atoi(argv[2]) : 5;
    // 50 us natively, 100 us for the Windows build under Wine (its thread wake-ups cost more).
    int hedefUs = argc > 3 ? std::atoi(argv[3]) : 50;
    sayfaBaglantisiKur(sayfayaBaglan());
    dogrudan(adet / 10);  // warm-up
    referans(adet / 10);
    std::vector<Olcum> d, r, h, y;
    for (int i = 0; i < tur; ++i) {
        sayfaBaglantisiKur(sayfayaBaglan());
        d.push_back(dogrudan(adet));
        r.push_back(referans(adet));
        // Alternate which of the two hand-offs goes first.
        if (i % 2) {
            y.push_back(yalinDevir(adet / 10));
            h.push_back(havuzdan(adet / 10));
        } else {
            h.push_back(havuzdan(adet / 10));
            y.push_back(yalinDevir(adet / 10));
        }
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
    auto [ym, yp] = satir("bare one-thread hand-off", y);
    std::printf("ratio dispatcher / reference: median %.2f, p99 %.2f\n", dm / rm, dp / rp);
    std::printf("ratio pool / reference:       median %.2f, p99 %.2f\n", hm / rm, hp / rp);
    std::printf("ratio pool / bare hand-off:   median %.2f, p99 %.2f\n", hm / ym, hp / yp);
    // The two hand-offs ran side by side in each run: the spread of their ratio over the runs.
    std::vector<double> om, op;
    for (size_t i = 0; i < h.size(); ++i) om.push_back(h[i].medyan / y[i].medyan), op.push_back(h[i].p99 / y[i].p99);
    std::sort(om.begin(), om.end());
    std::sort(op.begin(), op.end());
    std::printf("pool / bare hand-off per run, min / median / max: median %.2f / %.2f / %.2f, p99 %.2f / %.2f / %.2f\n",
                om.front(), om[om.size() / 2], om.back(), op.front(), op[op.size() / 2], op.back());
    std::printf("goal pool p99 <= %d us: %s (dispatcher p99 %.2f us)\n", hedefUs, hp <= hedefUs ? "met" : "NOT met",
                dp);
    return 0;
}
