#include "core/gorev.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/gunluk.hpp"

void Beklenebilir::uyandir() {
    kosul_.notify_all();
    for (auto* w : bekleyenler) {
        std::lock_guard k(w->kilit);
        w->uyandi = true;
        w->kosul.notify_all();
    }
}

void gorevIc::Teslimci::kaydet(Beklenebilir& b, Bekleyen& w) {
    std::lock_guard k(b.kilit_);
    b.bekleyenler.push_back(&w);
}

void gorevIc::Teslimci::sil(Beklenebilir& b, Bekleyen& w) {
    std::lock_guard k(b.kilit_);
    std::erase(b.bekleyenler, &w);
}

gorevIc::Kayit::Kayit(Bekleyen& w_, std::initializer_list<Beklenebilir*> l) : w(w_), liste(l) {
    for (auto* b : liste) Teslimci::kaydet(*b, w);
}

gorevIc::Kayit::~Kayit() {
    for (auto* b : liste) Teslimci::sil(*b, w);
}

void gorevIc::uyu(Bekleyen& w, std::optional<std::chrono::steady_clock::time_point> uyan) {
    std::unique_lock k(w.kilit);
    if (uyan)
        w.kosul.wait_until(k, *uyan, [&] { return w.uyandi; });
    else
        w.kosul.wait(k, [&] { return w.uyandi; });
    w.uyandi = false;
}

void Sinyal::kapat() {
    std::lock_guard k(kilit_);
    kapali = true;
    uyandir();
}

bool Sinyal::kapaliMi() const {
    std::lock_guard k(kilit_);
    return kapali;
}

void Sinyal::bekle() const {
    std::unique_lock k(kilit_);
    kosul_.wait(k, [&] { return kapali; });
}

bool Sinyal::bekle(std::chrono::milliseconds sure) const {
    std::unique_lock k(kilit_);
    return kosul_.wait_for(k, sure, [&] { return kapali; });
}

Tikleyici::Tikleyici(std::chrono::milliseconds a) : aralik(a), sonraki(std::chrono::steady_clock::now() + a) {}

bool Tikleyici::hazir() const { return !durdu && std::chrono::steady_clock::now() >= sonraki; }

bool Tikleyici::tuket() {
    std::lock_guard k(kilit_);
    return tuketKilitli();
}

bool Tikleyici::tuketKilitli() {
    auto simdi = std::chrono::steady_clock::now();
    if (durdu || simdi < sonraki) return false;
    // Skip every tick that fell due meanwhile.
    auto kacan = (simdi - sonraki) / aralik;
    sonraki += aralik * (kacan + 1);
    return true;
}

void Tikleyici::durdur() {
    std::lock_guard k(kilit_);
    durdu = true;
    uyandir();
}

namespace {
// A plain pointer to the token on the task's own stack, set for the length of the task: a
// thread_local with a destructor corrupted the heap in the statically linked Windows build.
thread_local const std::stop_token* buGorevinDurdurmasi = nullptr;

// No exception may leave a task: it would end the process.
void korumali(const std::function<void(std::stop_token)>& is, std::stop_token dur) {
    buGorevinDurdurmasi = &dur;
    struct Sifirla {
        ~Sifirla() { buGorevinDurdurmasi = nullptr; }
    } sifirla;
    try {
        is(dur);
    } catch (const std::exception& e) {
        gunluk("arka plan görevi hatayla bitti: %s", e.what());
    } catch (...) {
        gunluk("arka plan görevi hatayla bitti");
    }
}
}  // namespace

std::stop_token gorevDurdurmasi() { return buGorevinDurdurmasi ? *buGorevinDurdurmasi : std::stop_token{}; }

bool durBekle(std::stop_token dur, std::chrono::milliseconds sure) {
    // Looks at the token every few milliseconds instead of registering a std::stop_callback: in
    // the Windows build's C++ library a callback destroyed while the stopping thread is still
    // inside it can wait forever (its semaphore misses the wake-up).
    constexpr auto dilim = std::chrono::milliseconds(20);
    auto son = std::chrono::steady_clock::now() + sure;
    while (!dur.stop_requested()) {
        auto simdi = std::chrono::steady_clock::now();
        if (simdi >= son) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(dilim, son - simdi));
    }
    return true;
}

struct GorevKumesi::Is {
    std::string ad;
    std::jthread iplik;
    bool bitti = false;  // under the set's lock
};

GorevKumesi::~GorevKumesi() {
    durdur();
    // Joined outside the lock: a late task takes it to mark its end.
    std::list<std::shared_ptr<Is>> gec;
    {
        std::lock_guard k(kilit);
        gec.swap(isler);
    }
    for (auto& i : gec) i->iplik.join();
}

void GorevKumesi::bitenleriTopla(std::unique_lock<std::mutex>& k) {
    std::vector<std::shared_ptr<Is>> biten;
    for (auto it = isler.begin(); it != isler.end();) {
        if ((*it)->bitti) {
            biten.push_back(std::move(*it));
            it = isler.erase(it);
        } else {
            ++it;
        }
    }
    // A finished task has only its thread's last steps left: the join is short.
    k.unlock();
    for (auto& i : biten) i->iplik.join();
    k.lock();
}

bool GorevKumesi::baslat(std::string ad, std::function<void(std::stop_token)> is) {
    std::unique_lock k(kilit);
    if (durdu) {
        gunluk("görev başlatılmadı, program bitiyor: %s", ad);
        return false;
    }
    bitenleriTopla(k);
    auto i = std::make_shared<Is>();
    i->ad = std::move(ad);
    try {
        // The thread waits for the lock until it is listed, so that it cannot end unseen.
        i->iplik = std::jthread([this, i, is = std::move(is)](std::stop_token dur) mutable {
            korumali(is, dur);
            is = nullptr;  // what it captured goes in its own thread
            std::lock_guard b(kilit);
            i->bitti = true;
            bittiKosulu.notify_all();
        });
    } catch (const std::system_error& e) {
        gunluk("görev başlatılamadı: %s: %s", i->ad, e.what());
        return false;
    }
    isler.push_back(std::move(i));
    return true;
}

std::vector<std::string> GorevKumesi::durdur(std::chrono::milliseconds sure) {
    std::unique_lock k(kilit);
    durdu = true;
    for (auto& i : isler) i->iplik.request_stop();
    bittiKosulu.wait_for(
        k, sure, [&] { return std::all_of(isler.begin(), isler.end(), [](const auto& i) { return i->bitti; }); });
    bitenleriTopla(k);
    std::vector<std::string> kalan;
    for (auto& i : isler) kalan.push_back(i->ad);
    return kalan;
}

bool GorevKumesi::durdurulduMu() const {
    std::lock_guard k(kilit);
    return durdu;
}

size_t GorevKumesi::calisanSayisi() const {
    std::lock_guard k(kilit);
    return static_cast<size_t>(std::count_if(isler.begin(), isler.end(), [](const auto& i) { return !i->bitti; }));
}

GorevKumesi& gorevler() {
    static GorevKumesi* g = new GorevKumesi;  // never destroyed: see the header
    return *g;
}

bool arkaPlanda(std::string ad, std::function<void(std::stop_token)> is) {
    return gorevler().baslat(std::move(ad), std::move(is));
}

Gorev::Gorev(std::function<void()> is)
    : Gorev(std::function<void(std::stop_token)>([is = std::move(is)](std::stop_token) { is(); })) {}

Gorev::Gorev(std::function<void(std::stop_token)> is)
    : is_([is = std::move(is)](std::stop_token dur) { korumali(is, std::move(dur)); }) {}
