#include "core/url.hpp"

#include "core/metin.hpp"

namespace {
bool duz(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}
constexpr char hexB[] = "0123456789ABCDEF";
int hexDeger(char c) { return onaltiDegeri(c); }
}  // namespace

std::string sorguKacir(std::string_view s) {
    std::string o;
    for (unsigned char c : s) {
        if (duz(c))
            o += static_cast<char>(c);
        else if (c == ' ')
            o += '+';
        else {
            o += '%';
            o += hexB[c >> 4];
            o += hexB[c & 15];
        }
    }
    return o;
}

std::string yolKacir(std::string_view s) {
    std::string o;
    for (unsigned char c : s) {
        if (duz(c))
            o += static_cast<char>(c);
        else {
            o += '%';
            o += hexB[c >> 4];
            o += hexB[c & 15];
        }
    }
    return o;
}

std::string sorguCoz(std::string_view s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+')
            o += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && hexDeger(s[i + 1]) >= 0 && hexDeger(s[i + 2]) >= 0) {
            o += static_cast<char>(hexDeger(s[i + 1]) * 16 + hexDeger(s[i + 2]));
            i += 2;
        } else
            o += s[i];
    }
    return o;
}

std::optional<std::string> yuzdeCoz(std::string_view s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            o.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        int a = onaltiDegeri(s[i + 1]), b = onaltiDegeri(s[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        o.push_back(static_cast<char>(a * 16 + b));
        i += 2;
    }
    return o;
}

std::optional<Url> urlCoz(std::string_view m) {
    Url u;
    auto sema = m.find("://");
    if (sema == std::string_view::npos || sema == 0) return std::nullopt;
    u.sema = kucukHarf(m.substr(0, sema));
    for (char c : u.sema)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
    std::string_view kalan = m.substr(sema + 3);
    auto parcaAt = kalan.find('#');
    if (parcaAt != std::string_view::npos) {
        u.parca = kalan.substr(parcaAt + 1);
        kalan = kalan.substr(0, parcaAt);
    }
    auto sorguAt = kalan.find('?');
    if (sorguAt != std::string_view::npos) {
        u.sorgu = kalan.substr(sorguAt + 1);
        kalan = kalan.substr(0, sorguAt);
    }
    auto yolAt = kalan.find('/');
    std::string_view yetki = kalan.substr(0, yolAt);
    u.yol = yolAt == std::string_view::npos ? "/" : std::string(kalan.substr(yolAt));
    auto at = yetki.rfind('@');
    if (at != std::string_view::npos) yetki = yetki.substr(at + 1);
    u.hostPort = yetki;
    std::string_view portMetni;
    if (!yetki.empty() && yetki[0] == '[') {
        auto kap = yetki.find(']');
        if (kap == std::string_view::npos) return std::nullopt;
        u.host = yetki.substr(1, kap - 1);
        if (kap + 1 < yetki.size()) {
            if (yetki[kap + 1] != ':') return std::nullopt;
            portMetni = yetki.substr(kap + 2);
        }
    } else {
        auto iki = yetki.rfind(':');
        u.host = yetki.substr(0, iki);
        if (iki != std::string_view::npos) portMetni = yetki.substr(iki + 1);
    }
    if (u.host.empty()) return std::nullopt;
    if (!portMetni.empty()) {
        int p = 0;
        for (char c : portMetni) {
            if (c < '0' || c > '9') return std::nullopt;
            p = p * 10 + (c - '0');
            if (p > 65535) return std::nullopt;
        }
        u.port = p;
        u.portVar = true;
    } else {
        u.port = u.sema == "https" ? 443 : u.sema == "http" ? 80 : 0;
    }
    return u;
}

bool disAdresMi(std::string_view adres, std::string_view hedef) {
    auto h = urlCoz(hedef);
    if (!h || (h->sema != "http" && h->sema != "https")) return false;
    auto a = urlCoz(adres);
    if (!a) return false;
    if (h->host == "127.0.0.1" || h->host == "localhost") return false;
    return kucukHarf(h->hostPort) != kucukHarf(a->hostPort);
}

namespace {
// The scheme before the first ":", lower case; empty when there is none.
std::string semaAl(std::string_view m) {
    auto iki = m.find(':');
    if (iki == std::string_view::npos || iki == 0) return {};
    for (char c : m.substr(0, iki))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return {};
    return kucukHarf(m.substr(0, iki));
}

// An engine reports a document's address normalised: a host of these characters only.
bool duzHost(std::string_view h) {
    for (char c : h)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == ':'))
            return false;
    return true;
}
}  // namespace

bool kopruKaynagiMi(std::string_view adres, std::string_view kaynak) {
    for (unsigned char c : kaynak)
        if (c <= ' ' || c == '\\' || c >= 0x7F) return false;
    auto k = urlCoz(kaynak);
    auto a = urlCoz(adres);
    if (!k || !a || (k->sema != "http" && k->sema != "https")) return false;
    // urlCoz drops user info; an engine never reports it for a document, so an address with it
    // was written up, and another parser may read its host differently.
    std::string_view yetki = kaynak.substr(kaynak.find("://") + 3);
    if (yetki.substr(0, yetki.find_first_of("/?#")).find('@') != std::string_view::npos) return false;
    if (!duzHost(k->host)) return false;
    return k->sema == a->sema && kucukHarf(k->host) == kucukHarf(a->host) && k->port == a->port;
}

Gezinme ustGezinme(std::string_view hedef) {
    std::string s = semaAl(hedef);
    if (s == "http" || s == "https") return Gezinme::git;
    if (s == "mailto" || s == "tel") return Gezinme::sisteme;
    return Gezinme::reddet;
}
