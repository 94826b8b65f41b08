// Linux-only checks of the task primitives (thread CPU time is measurable here).
#include <gtest/gtest.h>
#include <time.h>

#include <thread>

#include "core/gorev.hpp"

using namespace std::chrono_literals;

namespace {
std::chrono::nanoseconds isParcacigiSuresi() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
}  // namespace

// A stopped ticker whose wake time has passed must not turn the wait into a busy loop.
TEST(GorevLinux, DurmusTikleyiciIleBeklemeIslemciYakmaz) {
    Tikleyici t(1ms);
    std::this_thread::sleep_for(10ms);
    t.durdur();
    Sinyal s;
    std::thread kapatan([&] {
        std::this_thread::sleep_for(300ms);
        s.kapat();
    });
    auto once = isParcacigiSuresi();
    EXPECT_EQ(ilkiniBekle(5s, t, s).hangisi, 1);
    EXPECT_LT(isParcacigiSuresi() - once, 50ms);
    kapatan.join();
}
