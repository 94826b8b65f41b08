// The socket side of the HTTP server: accepting, one task per connection, stopping at once.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "console/http_sunucu.hpp"
#include "core/ag.hpp"
#include "core/gorev.hpp"

namespace {

// One connection being served. `bekliyor` is true while its task waits on the peer, the only
// time when it may give its place to a newer connection.
struct Baglanti {
    Soket soket;
    unsigned long long sira = 0;  // accept order
    std::atomic<bool> bekliyor{true};
};

class SoketAkisi final : public Akis {
public:
    explicit SoketAkisi(Baglanti& b) : baglanti(b) {}
    long long oku(char* tampon, size_t n, std::optional<Zaman> sonAn) override {
        Bekleme b(baglanti);
        auto r = baglanti.soket.oku(tampon, n, sonAn);
        if (!r) return -1;
        return static_cast<long long>(*r);
    }
    bool yaz(std::string_view veri, std::optional<Zaman> sonAn) override {
        Bekleme b(baglanti);
        return !baglanti.soket.hepsiniYaz(veri, sonAn);
    }

private:
    struct Bekleme {
        Baglanti& b;
        explicit Bekleme(Baglanti& x) : b(x) { b.bekliyor = true; }
        ~Bekleme() { b.bekliyor = false; }
    };
    Baglanti& baglanti;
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

    void baglantiSur(const std::shared_ptr<Baglanti>& b) {
        try {
            SoketAkisi akis(*b);
            baglantiyiSur(akis, isleyici, ayar);
        } catch (...) {
            // A failure inside one connection ends that connection only.
        }
        {
            std::lock_guard k(kilit);
            acik.erase(b->sira);
        }
        b->soket.kapat();
    }

    // At the cap: cuts the oldest connection that waits on its peer, so that clients that never
    // send or never read cannot shut out the ones that do. False when every one is working.
    bool yerAc() {
        for (auto& [sira, b] : acik) {
            if (!b->bekliyor) continue;
            b->soket.kes();
            acik.erase(sira);  // its task still owns it and ends on its own
            return true;
        }
        return false;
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
            }
            // A stop of the program's tasks cuts the connection; its task then ends at once. Only
            // while it is listed, as durdur does: after that its task closes the socket.
            bool basladi = arkaPlanda("konsol bağlantısı", [ic, b](std::stop_token dur) {
                std::stop_callback kes(dur, [&ic, &b] {
                    std::lock_guard k(ic->kilit);
                    if (ic->acik.contains(b->sira)) b->soket.kes();
                });
                ic->baglantiSur(b);
            });
            if (!basladi) {
                std::lock_guard k(ic->kilit);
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
    // A stop of the program's tasks ends the accepting as durdur() does, without its wait.
    bool basladi = arkaPlanda("konsol dinleyicisi", [i](std::stop_token dur) {
        std::stop_callback kapat(dur, [&i] {
            {
                std::lock_guard k(i->kilit);
                i->durdu = true;
                for (auto& [sira, b] : i->acik) b->soket.kes();
            }
            i->dinleyici.kapat();
        });
        Ic::kabulEt(i);
    });
    if (!basladi) {
        std::lock_guard k(i->kilit);
        i->kabulBitti = true;
    }
}

void HttpSunucu::durdur() {
    {
        std::lock_guard k(ic->kilit);
        if (ic->durdu) return;
        ic->durdu = true;
        for (auto& [sira, b] : ic->acik) b->soket.kes();
    }
    ic->dinleyici.kapat();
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
