#include "core/bicim.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {
// The digits come from the JSON library's shortest-digits search (already in the program for
// JSON numbers, where the standard library's would add its own tables); independent of the
// locale, which GTK sets from the environment.
std::string ondalikYaz(double x) {
    std::string o = std::signbit(x) ? "-" : "";
    x = std::fabs(x);
    if (x == 0) return o + "0";
    char rakam[32];
    int n = 0, us10 = 0;  // x = rakam * 10^us10
    nlohmann::detail::dtoa_impl::grisu2(rakam, n, us10, x);
    std::string_view r(rakam, static_cast<size_t>(n));
    int us = n - 1 + us10;  // the exponent of the scientific form
    if (us < -4 || us >= 6) {
        o += r[0];
        if (n > 1) o.append(".").append(r.substr(1));
        o += us < 0 ? "e-" : "e+";
        int a = us < 0 ? -us : us;
        if (a < 10) o += '0';
        return o + std::to_string(a);
    }
    if (us10 >= 0) return o.append(r).append(static_cast<size_t>(us10), '0');
    int tam = n + us10;  // digits before the point
    if (tam > 0)
        return o.append(r.substr(0, static_cast<size_t>(tam))).append(".").append(r.substr(static_cast<size_t>(tam)));
    return o.append("0.").append(static_cast<size_t>(-tam), '0').append(r);
}
}  // namespace

std::string BicimDegeri::varsayilan() const {
    switch (tur) {
        case Tur::Metin:
            return metin;
        case Tur::Sayi:
            return std::to_string(sayi);
        case Tur::Bayrak:
            return sayi ? "true" : "false";
        case Tur::Ondalik: {
            // Shortest text that reads back as the same number ("%g" kept only 6 digits);
            // exponent form below 1e-4 and from 1e6 on.
            if (std::isnan(ondalik)) return "NaN";
            if (std::isinf(ondalik)) return ondalik > 0 ? "+Inf" : "-Inf";
            return ondalikYaz(ondalik);
        }
    }
    return {};
}

std::string BicimDegeri::tamsayi() const {
    if (tur == Tur::Sayi) return std::to_string(sayi);
    return "%!d(" + varsayilan() + ")";
}

std::string BicimDegeri::yazi() const {
    if (tur == Tur::Metin) return metin;
    return "%!s(" + varsayilan() + ")";
}

std::string bicimle(std::string_view kalip, std::initializer_list<BicimDegeri> degerler) {
    std::string sonuc;
    sonuc.reserve(kalip.size() + 16 * degerler.size());
    auto it = degerler.begin();
    for (size_t i = 0; i < kalip.size(); ++i) {
        char c = kalip[i];
        if (c != '%' || i + 1 == kalip.size()) {
            sonuc += c;
            continue;
        }
        char f = kalip[++i];
        if (f == '%') {
            sonuc += '%';
            continue;
        }
        if (it == degerler.end()) {
            sonuc += "%!";
            sonuc += f;
            sonuc += "(EKSİK)";
            continue;
        }
        switch (f) {
            case 's':
                sonuc += it->yazi();
                break;
            case 'd':
                sonuc += it->tamsayi();
                break;
            default:
                sonuc += it->varsayilan();
                break;
        }
        ++it;
    }
    return sonuc;
}
