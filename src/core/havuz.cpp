#include "core/havuz.hpp"

IsHavuzu::IsHavuzu(size_t i, size_t k) : isciSiniri(i ? i : 1), kuyrukSiniri(k) {}

IsHavuzu::~IsHavuzu() {
    {
        std::lock_guard k(kilit);
        bitiyor = true;
    }
    kosul.notify_all();
    for (auto& t : isciler) t.join();
}

bool IsHavuzu::ekle(std::function<void()> is) {
    {
        std::lock_guard k(kilit);
        if (bitiyor || isler.size() >= kuyrukSiniri) return false;
        isler.push_back(std::move(is));
        // A new worker only when no idle one will take the task.
        if (bosIsci < isler.size() && isciler.size() < isciSiniri) {
            try {
                isciler.emplace_back([this] { calis(); });
            } catch (...) {
                // No thread to be had: the workers already running take the task.
                if (isciler.empty()) {
                    isler.pop_back();
                    return false;
                }
            }
        }
    }
    kosul.notify_one();
    return true;
}

void IsHavuzu::calis() {
    std::unique_lock k(kilit);
    while (true) {
        ++bosIsci;
        kosul.wait(k, [&] { return bitiyor || !isler.empty(); });
        --bosIsci;
        if (isler.empty()) return;  // ending, nothing left
        auto is = std::move(isler.front());
        isler.pop_front();
        k.unlock();
        try {
            is();
        } catch (...) {
        }
        k.lock();
    }
}
