#pragma once
// The system's queues and signals: a queue of fixed capacity with non-blocking put, a close-only
// signal, a ticker that drops missed ticks, and a wait for the first of several of them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>

// One lock and condition for every primitive below: they are few and rarely used, and one
// condition lets a task wait for the first of several (ilkiniBekle).
namespace gorevIc {
std::mutex& kilit();
std::condition_variable& kosul();
}  // namespace gorevIc

class Beklenebilir {
public:
    virtual ~Beklenebilir() = default;
    // Called under gorevIc::kilit().
    virtual bool hazir() const = 0;
    virtual std::optional<std::chrono::steady_clock::time_point> uyanma() const { return std::nullopt; }
};

// Queue with room for `kapasite` elements. koy() never blocks: it gives false when full.
template <class T>
class Kuyruk : public Beklenebilir {
public:
    explicit Kuyruk(size_t kapasite) : kapasite_(kapasite) {}
    bool koy(T deger) {
        std::lock_guard k(gorevIc::kilit());
        if (ogeler.size() >= kapasite_) return false;
        ogeler.push_back(std::move(deger));
        gorevIc::kosul().notify_all();
        return true;
    }
    std::optional<T> dene() {
        std::lock_guard k(gorevIc::kilit());
        return cek();
    }
    T al() {
        std::unique_lock k(gorevIc::kilit());
        gorevIc::kosul().wait(k, [&] { return !ogeler.empty(); });
        return *cek();
    }
    std::optional<T> alBekle(std::chrono::milliseconds sure) {
        std::unique_lock k(gorevIc::kilit());
        gorevIc::kosul().wait_for(k, sure, [&] { return !ogeler.empty(); });
        return cek();
    }
    bool hazir() const override { return !ogeler.empty(); }
    // Under gorevIc::kilit(), after ilkiniBekle named this queue.
    std::optional<T> cek() {
        if (ogeler.empty()) return std::nullopt;
        T d = std::move(ogeler.front());
        ogeler.pop_front();
        return d;
    }

private:
    size_t kapasite_;
    std::deque<T> ogeler;
};

struct Bos {};

// Closed once; waiting on it returns as soon as it is closed.
class Sinyal : public Beklenebilir {
public:
    void kapat();  // idempotent
    bool kapaliMi() const;
    void bekle() const;
    bool bekle(std::chrono::milliseconds sure) const;  // true when closed
    bool hazir() const override { return kapali; }

private:
    bool kapali = false;
};

// Ticks every `aralik`, first tick one period after the start. Ticks that fall due while
// nobody takes them are not queued: at most one waits.
class Tikleyici : public Beklenebilir {
public:
    explicit Tikleyici(std::chrono::milliseconds aralik);
    bool hazir() const override;
    std::optional<std::chrono::steady_clock::time_point> uyanma() const override { return sonraki; }
    // Under gorevIc::kilit(): takes the waiting tick, if any.
    bool tuket();
    void durdur();

private:
    std::chrono::milliseconds aralik;
    std::chrono::steady_clock::time_point sonraki;
    bool durdu = false;
};

// Waits until one of the given is ready (or the time-out) and returns its index (-1: time-out).
// The lock is held on return so that the caller can take the element (Kuyruk::cek,
// Tikleyici::tuket) without a race.
int ilkiniBekle(std::unique_lock<std::mutex>& kilit, std::initializer_list<Beklenebilir*> liste,
                std::optional<std::chrono::milliseconds> sure = std::nullopt);

// A background task that runs to its end on its own; nobody joins it.
void arkaPlanda(std::function<void()> is);
