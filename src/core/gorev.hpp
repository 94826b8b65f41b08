#pragma once
// The system's queues and signals (a queue of fixed capacity with non-blocking put, a close-only
// signal, a ticker that drops missed ticks, a wait for the first of several of them) and its
// background tasks: owned threads with stop tokens, in one set the entry point ends.
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

class Beklenebilir;

namespace gorevIc {
// One waiter of ilkiniBekle: woken by any of the primitives it waits on.
struct Bekleyen {
    std::mutex kilit;
    std::condition_variable kosul;
    bool uyandi = false;
};
struct Teslimci;
}  // namespace gorevIc

// Each primitive carries its own lock and condition; ilkiniBekle registers with every one it
// waits on, so a change of any of them wakes it.
class Beklenebilir {
public:
    Beklenebilir() = default;
    // A copy or an assignment takes the value only: the lock and the waiters stay each one's own.
    Beklenebilir(const Beklenebilir&) {}
    Beklenebilir& operator=(const Beklenebilir&) { return *this; }
    virtual ~Beklenebilir() = default;
    // Called under the primitive's own lock.
    virtual bool hazir() const = 0;
    virtual std::optional<std::chrono::steady_clock::time_point> uyanma() const { return std::nullopt; }

protected:
    // Under kilit_: wakes its own waits and every ilkiniBekle waiting on it.
    void uyandir();
    mutable std::mutex kilit_;
    mutable std::condition_variable kosul_;

private:
    friend struct gorevIc::Teslimci;
    std::vector<gorevIc::Bekleyen*> bekleyenler;  // under kilit_
};

struct Bos {};

// Queue with room for `kapasite` elements. koy() never blocks: it gives false when full.
template <class T>
class Kuyruk : public Beklenebilir {
public:
    explicit Kuyruk(size_t kapasite) : kapasite_(kapasite) {}
    bool koy(T deger) {
        std::lock_guard k(kilit_);
        if (ogeler.size() >= kapasite_) return false;
        ogeler.push_back(std::move(deger));
        uyandir();
        return true;
    }
    std::optional<T> dene() {
        std::lock_guard k(kilit_);
        return cek();
    }
    T al() {
        std::unique_lock k(kilit_);
        kosul_.wait(k, [&] { return !ogeler.empty(); });
        return *cek();
    }
    std::optional<T> alBekle(std::chrono::milliseconds sure) {
        std::unique_lock k(kilit_);
        kosul_.wait_for(k, sure, [&] { return !ogeler.empty(); });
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
    static std::mutex& kilit(Beklenebilir& b) { return b.kilit_; }
    static void kaydet(Beklenebilir& b, Bekleyen& w);
    static void sil(Beklenebilir& b, Bekleyen& w);
};

// Registered with every primitive of one ilkiniBekle for the length of the wait.
class Kayit {
public:
    Kayit(Bekleyen& w, std::initializer_list<Beklenebilir*> liste);
    ~Kayit();
    Kayit(const Kayit&) = delete;
    Kayit& operator=(const Kayit&) = delete;

private:
    Bekleyen& w;
    std::vector<Beklenebilir*> liste;
};

// Waits until a primitive woke `w` or until `uyan`.
void uyu(Bekleyen& w, std::optional<std::chrono::steady_clock::time_point> uyan);
}  // namespace gorevIc

// What ilkiniBekle gives: which one fired (its place in the call, -1 at the time-out) and what
// it handed over, taken under that primitive's lock: a queue's element, Bos for a signal or a tick.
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

// Waits until one of the given is ready, or until `sure` has passed. The given are looked at in
// their order: the first one ready wins.
template <std::derived_from<Beklenebilir>... B>
IlkHazir<B...> ilkiniBekle(std::optional<std::chrono::milliseconds> sure, B&... b) {
    using Saat = std::chrono::steady_clock;
    IlkHazir<B...> sonuc;
    gorevIc::Bekleyen bekleyen;
    gorevIc::Kayit kayit(bekleyen, {static_cast<Beklenebilir*>(&b)...});
    std::optional<Saat::time_point> son;
    if (sure) son = Saat::now() + *sure;
    while (true) {
        std::optional<Saat::time_point> uyan = son;
        // Taken before the checks: a wake time already past when nothing is ready (a stopped
        // ticker) would make the wait return at once, again and again.
        auto simdi = Saat::now();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (
                [&] {
                    if (sonuc.hangisi >= 0) return;
                    std::lock_guard k(gorevIc::Teslimci::kilit(b));
                    if (b.hazir()) {
                        sonuc.hangisi = static_cast<int>(I);
                        std::get<I>(sonuc.teslimler) = gorevIc::Teslimci::teslim(b);
                    } else if (auto u = b.uyanma(); u && *u > simdi && (!uyan || *u < *uyan)) {
                        uyan = *u;
                    }
                }(),
                ...);
        }
        (std::index_sequence_for<B...>{});
        if (sonuc.hangisi >= 0) return sonuc;
        if (son && Saat::now() >= *son) return sonuc;
        gorevIc::uyu(bekleyen, uyan);
    }
}
template <std::derived_from<Beklenebilir>... B>
IlkHazir<B...> ilkiniBekle(B&... b) {
    return ilkiniBekle(std::nullopt, b...);
}

// The time the end of the program gives its background tasks to stop before it returns.
inline constexpr std::chrono::milliseconds kapanisSuresi{2000};

// Background tasks, each a std::jthread that gets its stop token. durdur() asks every one to
// stop and joins them within a deadline. A task looks at its token (durBekle instead of a sleep,
// a std::stop_callback that cuts what it blocks on); the token is also the thread's own
// (gorevDurdurmasi), so that an HTTP call made deep inside a task is aborted by the stop.
class GorevKumesi {
public:
    GorevKumesi() = default;
    // Ends the tasks (kapanisSuresi); tasks that do not end then are waited for.
    ~GorevKumesi();
    GorevKumesi(const GorevKumesi&) = delete;
    GorevKumesi& operator=(const GorevKumesi&) = delete;

    // Starts `is` under `ad` (named in the log if it does not stop in time). False when the set
    // has been stopped or no thread could be made: the task does not run then.
    bool baslat(std::string ad, std::function<void(std::stop_token)> is);
    // Asks every task to stop and joins them. Returns the names of the tasks still running after
    // `sure` (they are left running; their records stay). No task starts afterwards.
    std::vector<std::string> durdur(std::chrono::milliseconds sure = kapanisSuresi);
    bool durdurulduMu() const;
    size_t calisanSayisi() const;

private:
    struct Is;
    void bitenleriTopla(std::unique_lock<std::mutex>& k);
    mutable std::mutex kilit;
    std::condition_variable bittiKosulu;
    bool durdu = false;
    std::list<std::shared_ptr<Is>> isler;
};

// The process's set: made once and never destroyed, so that a task still running after the
// deadline touches no freed record. The entry point ends it (durdur) before it returns.
GorevKumesi& gorevler();

// A task of the process's set (gorevler().baslat).
bool arkaPlanda(std::string ad, std::function<void(std::stop_token)> is);

// The stop token of the calling task; outside a task an empty one (no stop ever comes).
std::stop_token gorevDurdurmasi();

// Waits `sure` or until `dur` asks to stop, whichever comes first: true when asked.
bool durBekle(std::stop_token dur, std::chrono::milliseconds sure);

// A task whose end matters to one owner, who joins it, at the latest in the destructor (which
// first asks it to stop).
class Gorev {
public:
    Gorev() = default;
    explicit Gorev(std::function<void()> is);
    explicit Gorev(std::function<void(std::stop_token)> is);
    ~Gorev() {
        is_.request_stop();
        bekle();
    }
    Gorev(Gorev&&) noexcept = default;
    Gorev& operator=(Gorev&& g) noexcept {
        bekle();
        is_ = std::move(g.is_);
        return *this;
    }
    void durdurIste() { is_.request_stop(); }
    // Returns once the task has ended.
    void bekle() {
        if (is_.joinable()) is_.join();
    }

private:
    std::jthread is_;
};
