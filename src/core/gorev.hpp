#pragma once
// The system's queues and signals: a queue of fixed capacity with non-blocking put, a close-only
// signal, a ticker that drops missed ticks, and a wait for the first of several of them.
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

class Beklenebilir;

// One lock and condition for every primitive below: they are few and rarely used, and one
// condition lets a task wait for the first of several (ilkiniBekle). Not for use outside.
namespace gorevIc {
std::mutex& kilit();
std::condition_variable& kosul();
// Under the lock: the index of the first ready one, -1 at the time-out.
int bekle(std::unique_lock<std::mutex>& kilit, std::initializer_list<Beklenebilir*> liste,
          std::optional<std::chrono::milliseconds> sure);
struct Teslimci;
}  // namespace gorevIc

class Beklenebilir {
public:
    virtual ~Beklenebilir() = default;
    // Called under gorevIc::kilit().
    virtual bool hazir() const = 0;
    virtual std::optional<std::chrono::steady_clock::time_point> uyanma() const { return std::nullopt; }
};

struct Bos {};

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

private:
    friend struct gorevIc::Teslimci;
    // Under the lock: the element ilkiniBekle hands over.
    std::optional<T> cek() {
        if (ogeler.empty()) return std::nullopt;
        T d = std::move(ogeler.front());
        ogeler.pop_front();
        return d;
    }
    std::optional<T> teslimEt() { return cek(); }

    size_t kapasite_;
    std::deque<T> ogeler;
};

// Closed once; waiting on it returns as soon as it is closed.
class Sinyal : public Beklenebilir {
public:
    void kapat();  // idempotent
    bool kapaliMi() const;
    void bekle() const;
    bool bekle(std::chrono::milliseconds sure) const;  // true when closed
    bool hazir() const override { return kapali; }

private:
    friend struct gorevIc::Teslimci;
    std::optional<Bos> teslimEt() { return Bos{}; }  // a closed signal stays closed
    bool kapali = false;
};

// Ticks every `aralik`, first tick one period after the start. Ticks that fall due while
// nobody takes them are not queued: at most one waits.
class Tikleyici : public Beklenebilir {
public:
    explicit Tikleyici(std::chrono::milliseconds aralik);
    bool hazir() const override;
    std::optional<std::chrono::steady_clock::time_point> uyanma() const override { return sonraki; }
    // Takes the waiting tick, if any.
    bool tuket();
    void durdur();

private:
    friend struct gorevIc::Teslimci;
    bool tuketKilitli();
    std::optional<Bos> teslimEt() { return tuketKilitli() ? std::optional<Bos>(Bos{}) : std::nullopt; }

    std::chrono::milliseconds aralik;
    std::chrono::steady_clock::time_point sonraki;
    bool durdu = false;
};

namespace gorevIc {
struct Teslimci {
    template <class B>
    static auto teslim(B& b) {
        return b.teslimEt();
    }
};
}  // namespace gorevIc

// What ilkiniBekle gives: which one fired (its place in the call, -1 at the time-out) and what
// it handed over, taken under the same lock: a queue's element, Bos for a signal or a tick.
template <class... B>
struct IlkHazir {
    int hangisi = -1;
    std::tuple<decltype(gorevIc::Teslimci::teslim(std::declval<B&>()))...> teslimler;
    // The hand-over of the I-th; empty unless it fired.
    template <std::size_t I>
    auto& teslim() {
        return std::get<I>(teslimler);
    }
};

// Waits until one of the given is ready, or until `sure` has passed.
template <std::derived_from<Beklenebilir>... B>
IlkHazir<B...> ilkiniBekle(std::optional<std::chrono::milliseconds> sure, B&... b) {
    IlkHazir<B...> sonuc;
    std::unique_lock k(gorevIc::kilit());
    sonuc.hangisi = gorevIc::bekle(k, {static_cast<Beklenebilir*>(&b)...}, sure);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((static_cast<int>(I) == sonuc.hangisi ? void(std::get<I>(sonuc.teslimler) = gorevIc::Teslimci::teslim(b))
                                               : void()),
         ...);
    }
    (std::index_sequence_for<B...>{});
    return sonuc;
}
template <std::derived_from<Beklenebilir>... B>
IlkHazir<B...> ilkiniBekle(B&... b) {
    return ilkiniBekle(std::nullopt, b...);
}

// A background task whose end matters: its owner joins it, at the latest in the destructor.
class Gorev {
public:
    Gorev() = default;
    explicit Gorev(std::function<void()> is);
    ~Gorev() { bekle(); }
    Gorev(Gorev&&) noexcept = default;
    Gorev& operator=(Gorev&& g) noexcept {
        bekle();
        is_ = std::move(g.is_);
        return *this;
    }
    // Returns once the task has ended.
    void bekle() {
        if (is_.joinable()) is_.join();
    }

private:
    std::thread is_;
};

// A background task that runs to its end on its own; nobody joins it. For work that may outlive
// its caller and the process's globals: each caller says why.
void arkaPlanda(std::function<void()> is);
