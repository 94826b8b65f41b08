#include "core/gorev.hpp"

#include <exception>

#include "core/gunluk.hpp"

namespace gorevIc {
std::mutex& kilit() {
    static std::mutex m;
    return m;
}
std::condition_variable& kosul() {
    static std::condition_variable c;
    return c;
}
}  // namespace gorevIc

void Sinyal::kapat() {
    std::lock_guard k(gorevIc::kilit());
    kapali = true;
    gorevIc::kosul().notify_all();
}

bool Sinyal::kapaliMi() const {
    std::lock_guard k(gorevIc::kilit());
    return kapali;
}

void Sinyal::bekle() const {
    std::unique_lock k(gorevIc::kilit());
    gorevIc::kosul().wait(k, [&] { return kapali; });
}

bool Sinyal::bekle(std::chrono::milliseconds sure) const {
    std::unique_lock k(gorevIc::kilit());
    return gorevIc::kosul().wait_for(k, sure, [&] { return kapali; });
}

Tikleyici::Tikleyici(std::chrono::milliseconds a) : aralik(a), sonraki(std::chrono::steady_clock::now() + a) {}

bool Tikleyici::hazir() const { return !durdu && std::chrono::steady_clock::now() >= sonraki; }

bool Tikleyici::tuket() {
    std::lock_guard k(gorevIc::kilit());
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
    std::lock_guard k(gorevIc::kilit());
    durdu = true;
}

int gorevIc::bekle(std::unique_lock<std::mutex>& kilit, std::initializer_list<Beklenebilir*> liste,
                   std::optional<std::chrono::milliseconds> sure) {
    std::optional<std::chrono::steady_clock::time_point> son;
    if (sure) son = std::chrono::steady_clock::now() + *sure;
    while (true) {
        int i = 0;
        std::optional<std::chrono::steady_clock::time_point> uyan = son;
        // Taken before the checks: a wake time already past when nothing is ready (a stopped
        // ticker) would make the wait return at once, again and again.
        auto simdi = std::chrono::steady_clock::now();
        for (auto* b : liste) {
            if (b->hazir()) return i;
            if (auto u = b->uyanma(); u && *u > simdi && (!uyan || *u < *uyan)) uyan = *u;
            ++i;
        }
        if (son && std::chrono::steady_clock::now() >= *son) return -1;
        if (uyan)
            gorevIc::kosul().wait_until(kilit, *uyan);
        else
            gorevIc::kosul().wait(kilit);
    }
}

namespace {
// No exception may leave a task: it would end the process.
std::function<void()> korumali(std::function<void()> is) {
    return [is = std::move(is)] {
        try {
            is();
        } catch (const std::exception& e) {
            gunluk("arka plan görevi hatayla bitti: %s", e.what());
        } catch (...) {
            gunluk("arka plan görevi hatayla bitti");
        }
    };
}
}  // namespace

Gorev::Gorev(std::function<void()> is) : is_(korumali(std::move(is))) {}

void arkaPlanda(std::function<void()> is) { std::thread(korumali(std::move(is))).detach(); }
