// Stand-in until the run drivers exist; the real suruculer.cpp replaces this file.
#include "core/suruculer.hpp"

#include <chrono>
#include <string>
#include <thread>

#include "core/ortam.hpp"

namespace {
// Test hook: "QUORVIN_TEST_BEKLE" holds milliseconds to wait before returning, so that a test
// can keep a first instance alive.
void testBeklemesi() {
    auto deger = ortamDegeri("QUORVIN_TEST_BEKLE");
    if (deger.empty()) return;
    try {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(deger)));
    } catch (...) {
    }
}
}  // namespace

void yerelCalistir() { testBeklemesi(); }
void bulutCalistir() { testBeklemesi(); }
