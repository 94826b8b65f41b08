#include "bridge/serit.hpp"

#include <vector>

PortSeridi::PortSeridi(Ayar a) : ayar(std::move(a)) {}

PortSeridi::~PortSeridi() {
    kapat();
    okuyucu.bekle();
    yazici.bekle();
}

void PortSeridi::baslat() {
    okuyucu = Gorev([this] { okumaGorevi(); });
    yazici = Gorev([this] { yazmaGorevi(); });
}

PortSeridi::Kabul PortSeridi::yaz(std::string baytlar, std::function<void(YazmaSonucu)> bitti) {
    std::lock_guard k(kilit);
    if (kapali) return Kabul::kapali;
    if (sira.size() >= seritYazmaSiniri) return Kabul::dolu;
    if (!sira.empty() && siradakiBayt + baytlar.size() > seritBaytSiniri) return Kabul::dolu;
    siradakiBayt += baytlar.size();
    sira.push_back({std::move(baytlar), std::move(bitti)});
    kosul.notify_all();
    return Kabul::sirada;
}

void PortSeridi::kapat() {
    {
        std::lock_guard k(kilit);
        if (kapali) return;
        kapali = true;
        kosul.notify_all();
    }
    ayar.port->kapat();
}

void PortSeridi::okumaGorevi() {
    // One buffer for the life of the task: one event per read, never merged or split.
    std::vector<uint8_t> tampon(512);
    while (true) {
        auto n = ayar.port->oku(tampon);
        if (!n) {
            bool kendimiz;
            {
                std::lock_guard k(kilit);
                kendimiz = kapali;
            }
            if (!kendimiz && ayar.koptu) ayar.koptu(n.error());
            return;
        }
        if (*n == 0) continue;
        if (ayar.veri) ayar.veri({reinterpret_cast<const char*>(tampon.data()), std::min(*n, tampon.size())});
    }
}

void PortSeridi::yazmaGorevi() {
    std::unique_lock k(kilit);
    while (true) {
        kosul.wait(k, [&] { return kapali || !sira.empty(); });
        if (sira.empty()) return;
        yazma y = std::move(sira.front());
        sira.pop_front();
        siradakiBayt -= y.baytlar.size();
        if (kapali) {
            k.unlock();
            y.bitti(std::nullopt);
            k.lock();
            continue;
        }
        k.unlock();
        auto sonuc = ayar.port->yaz({reinterpret_cast<const uint8_t*>(y.baytlar.data()), y.baytlar.size()});
        y.bitti(std::move(sonuc));
        k.lock();
    }
}
