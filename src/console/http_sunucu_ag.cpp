// The socket side of the HTTP server: accepting, one task per connection, stopping at once.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "console/http_sunucu.hpp"
#include "core/ag.hpp"

namespace {

class SoketAkisi final : public Akis {
public:
    explicit SoketAkisi(Soket& s) : soket(s) {}
    long long oku(char* tampon, size_t n, std::optional<Zaman> sonAn) override {
        auto r = soket.oku(tampon, n, sonAn);
        if (!r) return -1;
        return static_cast<long long>(*r);
    }
    bool yaz(std::string_view veri) override { return !soket.hepsiniYaz(veri); }

private:
    Soket& soket;
};

}  // namespace

struct HttpSunucu::Ic {
    IstekIsleyici isleyici;
    SunucuAyari ayar;
    Dinleyici dinleyici;
    int port = 0;

    mutable std::mutex kilit;
    bool durdu = false;
    bool basladi = false;
    bool kabulBitti = false;  // the accepting task has left kabul() for good
    std::condition_variable kabulKosulu;
    std::set<Soket*> acik;  // the connections being served; cut by durdur

    void baglantiSur(const std::shared_ptr<Soket>& soket) {
        try {
            SoketAkisi akis(*soket);
            baglantiyiSur(akis, isleyici, ayar);
        } catch (...) {
            // A failure inside one connection ends that connection only.
        }
        {
            std::lock_guard k(kilit);
            acik.erase(soket.get());
        }
        soket->kapat();
    }

    static void kabulEt(const std::shared_ptr<Ic>& ic) {
        kabulDongusu(ic);
        std::lock_guard k(ic->kilit);
        ic->kabulBitti = true;
        ic->kabulKosulu.notify_all();
    }

    static void kabulDongusu(const std::shared_ptr<Ic>& ic) {
        for (;;) {
            auto s = ic->dinleyici.kabul();
            if (!s) {
                {
                    std::lock_guard k(ic->kilit);
                    if (ic->durdu) return;
                }
                // A passing failure (no descriptors left and the like): try again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            auto soket = std::make_shared<Soket>(std::move(*s));
            {
                std::lock_guard k(ic->kilit);
                if (ic->durdu) return;  // the socket closes with its last reference
                ic->acik.insert(soket.get());
            }
            try {
                std::thread([ic, soket] { ic->baglantiSur(soket); }).detach();
            } catch (const std::system_error&) {
                std::lock_guard k(ic->kilit);
                ic->acik.erase(soket.get());
            }
        }
    }
};

HttpSunucu::HttpSunucu(IstekIsleyici isleyici, SunucuAyari ayar) : ic(std::make_shared<Ic>()) {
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
    try {
        std::thread([i] { Ic::kabulEt(i); }).detach();
    } catch (const std::system_error&) {
        std::lock_guard k(i->kilit);
        i->kabulBitti = true;
    }
}

void HttpSunucu::durdur() {
    {
        std::lock_guard k(ic->kilit);
        if (ic->durdu) return;
        ic->durdu = true;
        for (Soket* s : ic->acik) s->kes();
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
