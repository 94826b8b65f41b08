#pragma once
// The system's message formatting: %s text, %d whole number, %v default text form
// (an error's message, a flag's true/false), %% a percent sign.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/hata.hpp"

class BicimDegeri {
public:
    BicimDegeri(const char* s) : tur(Tur::Metin), metin(s ? s : "") {}
    BicimDegeri(std::string_view s) : tur(Tur::Metin), metin(s) {}
    BicimDegeri(const std::string& s) : tur(Tur::Metin), metin(s) {}
    BicimDegeri(bool b) : tur(Tur::Bayrak), sayi(b ? 1 : 0) {}
    BicimDegeri(const Hata& h) : tur(Tur::Metin), metin(h.metin) {}
    BicimDegeri(const HataVar& h) : tur(Tur::Metin), metin(h ? h->metin : "<nil>") {}
    BicimDegeri(double d) : tur(Tur::Ondalik), ondalik(d) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    BicimDegeri(T n) : tur(Tur::Sayi), sayi(static_cast<long long>(n)) {}

    std::string varsayilan() const;  // %v
    std::string tamsayi() const;     // %d
    std::string yazi() const;        // %s

private:
    enum class Tur { Metin, Sayi, Bayrak, Ondalik } tur;
    std::string metin;
    long long sayi = 0;
    double ondalik = 0;
};

std::string bicimle(std::string_view kalip, std::initializer_list<BicimDegeri> degerler);

template <class... A>
std::string bicim(std::string_view kalip, const A&... a) {
    return bicimle(kalip, {BicimDegeri(a)...});
}

// A Hata whose text is formatted.
template <class... A>
Hata hata(std::string_view kalip, const A&... a) {
    return Hata(bicim(kalip, a...));
}
