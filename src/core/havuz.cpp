#include "core/havuz.hpp"

IsHavuzu::IsHavuzu(size_t i, size_t k, std::chrono::microseconds d)
    : isciSiniri(i ? i : 1), kuyrukSiniri(k), donme(d) {}

IsHavuzu::~IsHavuzu() {
    {
        std::lock_guard k(kilit);
        bitiyor = true;
    }
    kosul.hepsineHaber();
    for (auto& t : isciler) t.join();
}

bool IsHavuzu::ekle(std::function<void()> is) {
    bool uyandir;
    {
        std::lock_guard k(kilit);
        if (bitiyor || isler.size() >= kuyrukSiniri) return false;
        isler.push_back(std::move(is));
        kuyrukta.store(isler.size(), std::memory_order_release);
        // A new worker only when no idle one will take the task.
        if (bosIsci < isler.size() && isciler.size() < isciSiniri) {
            try {
                isciler.emplace_back([this] { calis(); });
            } catch (...) {
                // No thread to be had: the workers already running take the task.
                if (isciler.empty()) {
                    isler.pop_back();
                    kuyrukta.store(isler.size(), std::memory_order_release);
                    return false;
                }
            }
        }
        // A worker still looking takes the task by itself. It gives up looking only under this
        // lock and then checks the queue, so no task is left behind a sleeping pool.
        uyandir = donenIsci < isler.size();
    }
    if (uyandir) kosul.birineHaber();
    return true;
}

// With the lock held on entry and exit: true when a task is waiting, false when the pool ends.
bool IsHavuzu::isBekle(std::unique_lock<HizliKilit>& k) {
    ++bosIsci;
    if (isler.empty() && !bitiyor && donme.count() > 0) {
        ++donenIsci;
        k.unlock();
        auto son = std::chrono::steady_clock::now() + donme;
        // The task is seen while its sender still holds the lock: taking the lock then would
        // sleep on it, and under Wine a sleep on a lock is a round trip to the server.
        bool alindi = false;
        while (std::chrono::steady_clock::now() < son) {
            if (kuyrukta.load(std::memory_order_acquire) != 0 && k.try_lock()) {
                alindi = true;
                break;
            }
            std::this_thread::yield();
        }
        if (!alindi) k.lock();
        --donenIsci;
    }
    kosul.bekle(k, [&] { return bitiyor || !isler.empty(); });
    --bosIsci;
    return !isler.empty();
}

void IsHavuzu::calis() {
    std::unique_lock k(kilit);
    while (isBekle(k)) {
        auto is = std::move(isler.front());
        isler.pop_front();
        kuyrukta.store(isler.size(), std::memory_order_release);
        k.unlock();
        try {
            is();
        } catch (...) {
        }
        k.lock();
    }
}
