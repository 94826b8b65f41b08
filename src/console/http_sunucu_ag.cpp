// The socket side of the HTTP server: accepting, one task per connection, stopping at once.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "console/http_sunucu.hpp"
#include "core/ag.hpp"
#include "core/gorev.hpp"

namespace {

using Saat = std::chrono::steady_clock;

long long simdiNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Saat::now().time_since_epoch()).count();
}

// A connection counts as making progress while the head (or body) it is sending keeps growing:
// bytes came in at least twice since its request began, the last time within this span. A
// connection that sent one piece and then nothing does not, however young it is.
constexpr long long ilerlemeSuresiNs = 1'000'000'000;

// One connection being served. `bekliyor` is true while its task waits on the peer, the only
// time when it may give its place to a newer connection. The times are of the steady clock.
struct Baglanti {
    Soket soket;
    unsigned long long sira = 0;  // accept order
    std::atomic<bool> bekliyor{true};
    std::atomic<long long> istekBasi{simdiNs()};  // the current request began (accept, or last answer sent)
    std::atomic<long long> sonVeri{simdiNs()};    // the peer last moved: bytes came, or it took an answer
    std::atomic<int> parca{0};                    // reads that brought bytes since istekBasi
    bool siradaMi = false;                        // waiting for a task (under the server's lock)

    bool ilerliyor(long long simdi) const { return parca >= 2 && simdi - sonVeri < ilerlemeSuresiNs; }
};

// Answers to requests that a client sent together (pipelined) leave in one write: each write is
// dear under Wine, and a client that piles up requests must not cost one write per answer. They
// go out before the next read, at the end of the connection, or once this many bytes wait.
constexpr size_t birikmeSiniri = 64 * 1024;

class SoketAkisi final : public Akis {
public:
    explicit SoketAkisi(Baglanti& b) : baglanti(b) {}
    long long oku(char* tampon, size_t n, std::optional<Zaman> sonAn) override {
        if (!bosalt()) return -1;
        baglanti.bekliyor = true;
        auto r = baglanti.soket.oku(tampon, n, sonAn);
        // A connection that has ended (closed by the peer, failed, timed out) has nothing left to
        // send: it stays among those that may be cut until its task lets go of it, or a new
        // connection that comes meanwhile would find every place taken and be closed.
        if (!r) return -1;
        if (*r == 0) return 0;
        baglanti.bekliyor = false;
        baglanti.sonVeri = simdiNs();
        ++baglanti.parca;
        return static_cast<long long>(*r);
    }
    bool yaz(std::string_view veri, std::optional<Zaman> sonAn) override {
        if (yazmaHatasi) return false;
        bekleyen.append(veri);
        bekleyenSonAn = sonAn;
        // A new request begins once an answer is out of the loop's hands.
        auto t = simdiNs();
        baglanti.istekBasi = t;
        baglanti.parca = 0;
        return bekleyen.size() < birikmeSiniri || bosalt();
    }
    // Writes what waits; false when the peer did not take it in time.
    bool bosalt() {
        if (bekleyen.empty()) return !yazmaHatasi;
        Bekleme b(baglanti);
        // The time the answer was handed over, not the time the write returned: the peer may
        // have it, and be gone, long before a preempted task takes the clock after the write.
        const long long verildi = simdiNs();
        yazmaHatasi = static_cast<bool>(baglanti.soket.hepsiniYaz(bekleyen, bekleyenSonAn));
        bekleyen.clear();
        if (!yazmaHatasi) baglanti.sonVeri = verildi;  // the peer took an answer
        return !yazmaHatasi;
    }

private:
    struct Bekleme {
        Baglanti& b;
        explicit Bekleme(Baglanti& x) : b(x) { b.bekliyor = true; }
        ~Bekleme() { b.bekliyor = false; }
    };
    Baglanti& baglanti;
    std::string bekleyen;
    std::optional<Zaman> bekleyenSonAn;
    bool yazmaHatasi = false;
};

}  // namespace

struct HttpSunucu::Ic {
    IstekIsleyici isleyici;
    HttpAyari ayar;
    Dinleyici dinleyici;
    int port = 0;

    mutable std::mutex kilit;
    bool durdu = false;
    bool basladi = false;
    bool kabulBitti = false;  // the accepting task has left kabul() for good
    std::condition_variable kabulKosulu;
    std::map<unsigned long long, std::shared_ptr<Baglanti>> acik;  // by accept order; cut by durdur
    unsigned long long sonSira = 0;
    // Accepted connections not yet taken by a task, and the tasks idle for one. A task that has
    // served its connection waits a while for the next: starting a thread costs Wine about as
    // much as four accepts, and under a flood the listener must keep up with the backlog, where
    // every later call waits its turn.
    // At most enFazlaBaglanti tasks run: beyond that a connection waits here (it counts among the
    // open ones and may be cut like them), so that the listener never waits for a thread.
    // Taken newest first: under a flood the oldest waiting ones are the ones cut.
    std::deque<std::shared_ptr<Baglanti>> sirada;
    size_t bosGorev = 0;
    size_t gorevSayisi = 0;
    std::condition_variable siraKosulu;

    // One connection task: serves connections from the queue until none comes for a while.
    static void gorev(const std::shared_ptr<Ic>& ic, std::shared_ptr<Baglanti> b) {
        using namespace std::chrono_literals;
        while (b) {
            ic->baglantiSur(b);
            std::unique_lock k(ic->kilit);
            ++ic->bosGorev;
            ic->siraKosulu.wait_for(k, 30s, [&] { return ic->durdu || !ic->sirada.empty(); });
            --ic->bosGorev;
            b = nullptr;
            if (ic->durdu || ic->sirada.empty()) {
                --ic->gorevSayisi;
                return;
            }
            b = std::move(ic->sirada.back());
            ic->sirada.pop_back();
            b->siradaMi = false;
        }
    }

    void baglantiSur(const std::shared_ptr<Baglanti>& b) {
        try {
            SoketAkisi akis(*b);
            baglantiyiSur(akis, isleyici, ayar);
            akis.bosalt();
        } catch (...) {
            // A failure inside one connection ends that connection only.
        }
        {
            std::lock_guard k(kilit);
            acik.erase(b->sira);
        }
        b->soket.kapat();
    }

    // At the cap: cuts one connection that waits on its peer, so that clients that never send
    // or never read cannot shut out the ones that do. First the one idle longest among those not
    // making progress (a flood of heads that stop: each sent once and went quiet); only when
    // every waiting one is making progress, the one whose request has run longest (a head sent
    // a byte at a time never ends it). False when every one is running a handler.
    bool yerAc() {
        const long long simdi = simdiNs();
        std::map<unsigned long long, std::shared_ptr<Baglanti>>::iterator secilen = acik.end();
        bool secilenIlerliyor = true;
        long long secilenSure = -1;
        for (auto it = acik.begin(); it != acik.end(); ++it) {
            const auto& b = *it->second;
            if (!b.bekliyor) continue;
            bool ilerliyor = b.ilerliyor(simdi);
            long long sure = simdi - (ilerliyor ? b.istekBasi.load() : b.sonVeri.load());
            if (secilen == acik.end() || (secilenIlerliyor && !ilerliyor) ||
                (secilenIlerliyor == ilerliyor && sure > secilenSure)) {
                secilen = it;
                secilenIlerliyor = ilerliyor;
                secilenSure = sure;
            }
        }
        if (secilen == acik.end()) return false;
        auto b = secilen->second;
        b->soket.kes();
        acik.erase(secilen);                     // its task still owns it and ends on its own
        if (b->siradaMi) std::erase(sirada, b);  // no task has it yet: it closes here
        return true;
    }

    // Cuts every connection, ends the waits of idle tasks and wakes the listener. False when it
    // was stopped already.
    bool durdurIste() {
        {
            std::lock_guard k(kilit);
            if (durdu) return false;
            durdu = true;
            for (auto& [sira, b] : acik) b->soket.kes();
            sirada.clear();
        }
        siraKosulu.notify_all();
        dinleyici.kapat();
        return true;
    }

    static void kabulEt(const std::shared_ptr<Ic>& ic) {
        kabulDongusu(ic);
        std::lock_guard k(ic->kilit);
        ic->kabulBitti = true;
        ic->kabulKosulu.notify_all();
    }

    static void kabulDongusu(const std::shared_ptr<Ic>& ic) {
        using namespace std::chrono_literals;
        auto ara = 5ms;
        for (;;) {
            auto s = ic->dinleyici.kabul();
            if (!s) {
                {
                    std::lock_guard k(ic->kilit);
                    if (ic->durdu) return;
                }
                // A passing failure (no descriptors left and the like): wait longer each time, up
                // to a second, instead of spinning on it.
                durBekle(gorevDurdurmasi(), ara);
                ara = std::min<std::chrono::milliseconds>(ara * 2, 1s);
                continue;
            }
            ara = 5ms;
            auto b = std::make_shared<Baglanti>();
            b->soket = std::move(*s);
            {
                std::lock_guard k(ic->kilit);
                if (ic->durdu) return;  // the socket closes with its last reference
                if (ic->acik.size() >= std::max<size_t>(1, ic->ayar.enFazlaBaglanti) && !ic->yerAc())
                    continue;  // every place is working: this one is closed at once
                b->sira = ++ic->sonSira;
                ic->acik.emplace(b->sira, b);
                if (ic->bosGorev > ic->sirada.size() ||
                    ic->gorevSayisi >= std::max<size_t>(1, ic->ayar.enFazlaBaglanti)) {
                    b->siradaMi = true;
                    ic->sirada.push_back(b);
                    ic->siraKosulu.notify_one();
                    continue;
                }
                ++ic->gorevSayisi;
            }
            // A stop of the program's tasks reaches this one through the listener's (durdurIste).
            if (!arkaPlanda("konsol bağlantısı", [ic, b](std::stop_token) { gorev(ic, b); })) {
                std::lock_guard k(ic->kilit);
                --ic->gorevSayisi;
                ic->acik.erase(b->sira);
            }
        }
    }
};

HttpSunucu::HttpSunucu(IstekIsleyici isleyici, HttpAyari ayar) : ic(std::make_shared<Ic>()) {
    ic->isleyici = std::move(isleyici);
    ic->ayar = std::move(ayar);
}

HttpSunucu::~HttpSunucu() { durdur(); }

void HttpSunucu::baslat(Dinleyici dinleyici) {
    {
        std::lock_guard k(ic->kilit);
        if (ic->durdu || ic->basladi) return;
        ic->basladi = true;
        ic->port = dinleyici.port();
        ic->dinleyici = std::move(dinleyici);
    }
    auto i = ic;
    // A stop of the program's tasks ends the server as durdur() does, without its wait.
    bool basladi = arkaPlanda("konsol dinleyicisi", [i](std::stop_token dur) {
        std::stop_callback kapat(dur, [&i] { i->durdurIste(); });
        Ic::kabulEt(i);
    });
    if (!basladi) {
        std::lock_guard k(i->kilit);
        i->kabulBitti = true;
    }
}

void HttpSunucu::durdur() {
    if (!ic->durdurIste()) return;
    // The listening socket closes when the accepting task leaves kabul(); once that is done no
    // connection can come in any more. That task only has to wake up, so the wait is short.
    std::unique_lock k(ic->kilit);
    if (ic->basladi) ic->kabulKosulu.wait_for(k, std::chrono::seconds(2), [&] { return ic->kabulBitti; });
}

int HttpSunucu::port() const {
    std::lock_guard k(ic->kilit);
    return ic->port;
}

size_t HttpSunucu::acikBaglanti() const {
    std::lock_guard k(ic->kilit);
    return ic->acik.size();
}
