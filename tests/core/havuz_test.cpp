// The bounded worker pool: a burst never takes more threads than the limit, a full queue refuses
// at once instead of blocking, and the end runs what is waiting.
#include "core/havuz.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "core/gorev.hpp"

using namespace std::chrono_literals;

TEST(IsHavuzu, SinirliIsciSinirliKuyruk) {
    std::atomic<int> calisan{0}, enCok{0}, biten{0};
    Sinyal ac;
    std::mutex m;
    std::set<std::thread::id> iplikler;
    {
        IsHavuzu h(3, 5);
        auto is = [&] {
            int c = ++calisan;
            for (int e = enCok; c > e && !enCok.compare_exchange_weak(e, c);) {
            }
            ac.bekle();
            {
                std::lock_guard k(m);
                iplikler.insert(std::this_thread::get_id());
            }
            --calisan;
            ++biten;
        };
        int kabul = 0;
        for (int i = 0; i < 3; ++i) kabul += h.ekle(is);
        // Let the three take their tasks, so the queue holds exactly what follows.
        for (int i = 0; i < 500 && calisan < 3; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(calisan, 3);
        auto once = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) kabul += h.ekle(is);
        EXPECT_LT(std::chrono::steady_clock::now() - once, 100ms) << "adding never waits for a worker";
        EXPECT_EQ(kabul, 3 + 5);
        ac.kapat();
        for (int i = 0; i < 500 && biten < 8; ++i) std::this_thread::sleep_for(1ms);
        // An exception of a task stays in the pool; what waits at the end still runs.
        EXPECT_TRUE(h.ekle([] { throw 1; }));
        EXPECT_TRUE(h.ekle(is));
    }
    EXPECT_EQ(biten, 9);
    EXPECT_EQ(enCok, 3);
    EXPECT_LE(iplikler.size(), 3u);
}

// One task at a time, each waited for: a worker that stops looking for work just as a task
// arrives must still take it (a lost wake-up leaves the task waiting forever). Looking times of
// none, one microsecond (the edge is crossed often) and the default.
TEST(IsHavuzu, TekTekDevirKayipsiz) {
    for (auto donme : {0us, 1us, havuzDonmeSuresi}) {
        IsHavuzu h(2, 10, donme);
        std::mutex m;
        std::condition_variable k;
        int biten = 0;
        for (int i = 1; i <= 5000; ++i) {
            ASSERT_TRUE(h.ekle([&] {
                std::lock_guard l(m);
                ++biten;
                k.notify_one();
            }));
            std::unique_lock l(m);
            ASSERT_TRUE(k.wait_for(l, 5s, [&] { return biten == i; })) << "task " << i << " looking " << donme.count();
            if (i % 7 == 0) {
                l.unlock();
                std::this_thread::sleep_for(std::chrono::microseconds(i % 300));
            }
        }
    }
}
