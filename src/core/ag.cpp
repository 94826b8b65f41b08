#include "core/ag.hpp"

#include <limits>
#include <utility>

#include "core/bicim.hpp"

namespace {
const char zamanAsimiKimligi = 0;
}  // namespace

const Hata& agZamanAsimi() {
    static const Hata h("zaman aşımı", &zamanAsimiKimligi);
    return h;
}

Soket::Soket(Soket&& s) noexcept : tutamac(std::move(s.tutamac)), kesildi(s.kesildi.load()) {}

Soket& Soket::operator=(Soket&& s) noexcept {
    if (this != &s) {
        tutamac = std::move(s.tutamac);
        kesildi = s.kesildi.load();
    }
    return *this;
}

// The listener closes itself on the way out so that a kabul() of another owner of its state ends.
Dinleyici::~Dinleyici() { kapat(); }

Dinleyici::Dinleyici(Dinleyici&& d) noexcept : port_(std::exchange(d.port_, 0)), ic(std::move(d.ic)) {}

Dinleyici& Dinleyici::operator=(Dinleyici&& d) noexcept {
    if (this != &d) {
        kapat();
        port_ = std::exchange(d.port_, 0);
        ic = std::move(d.ic);
    }
    return *this;
}

bool portAcikMi(const std::string& host, int port, Sure zamanAsimi) {
    return baglan(host, port, zamanAsimi).has_value();
}

namespace agIc {

std::string nedenMetni(Neden n, int kod, const std::string& sistemMetni) {
    switch (n) {
        case Neden::Reddedildi:
            return "bağlantı reddedildi";
        case Neden::ZamanAsimi:
            return "zaman aşımı";
        case Neden::AdresKullanimda:
            return "adres kullanımda";
        case Neden::Sifirlandi:
            return "bağlantı karşı taraftan sıfırlandı";
        case Neden::Kapandi:
            return "bağlantı kapandı";
        case Neden::Ulasilamiyor:
            return "adrese ulaşılamıyor";
        case Neden::Izin:
            return "izin verilmedi";
        case Neden::Diger:
            break;
    }
    return bicim("sistem hatası %d (%s)", kod, sistemMetni);
}

int kalanMs(std::optional<AnZamani> sonAn) {
    if (!sonAn) return -1;
    auto kalan = *sonAn - std::chrono::steady_clock::now();
    if (kalan <= kalan.zero()) return 0;
    // Rounded up so that a wait never ends just before the deadline and spins.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(kalan).count();
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

}  // namespace agIc
