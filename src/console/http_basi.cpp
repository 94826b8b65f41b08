// Request heads: the request line, the header lines and what the server takes from them.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/http_sunucu.hpp"
#include "core/metin.hpp"
#include "core/url.hpp"

// The result is a view into the caller's text and must not outlive it; text of nothing but blanks
// gives an empty view.
std::string_view httpSunucuIc::owsKirp(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

namespace {

using httpSunucuIc::owsKirp;

bool jetonKarakteri(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 0x61. '@' becomes
    // 0x60 and '[' becomes 0x7B, both just outside the range.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // strchr also finds the string's own terminator, so a zero byte has to be excluded separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool jetonMu(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!jetonKarakteri(c)) return false;
    return true;
}

// Digits only: a sign, a blank or a list such as "5, 5" fails. Leading zeros count towards the
// length limit, and `o` is meaningful only when the result is true.
bool ondalikCoz(std::string_view s, unsigned long long& o) {
    if (s.empty() || s.size() > 18) return false;  // 18 digits never overflow
    o = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        o = o * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

std::vector<std::string_view> virgulleBol(std::string_view s) {
    std::vector<std::string_view> o;
    size_t a = 0;
    for (;;) {
        size_t b = s.find(',', a);
        auto p = owsKirp(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
        // Empty items vanish, so "close, ,x" gives "close" and "x", and a lone "," gives an empty
        // list.
        if (!p.empty()) o.push_back(p);
        if (b == std::string_view::npos) break;
        a = b + 1;
    }
    return o;
}

// Splits the request target into path and authority.
bool hedefCoz(std::string_view hedef, std::string& yol, std::string& otorite, bool& mutlak) {
    mutlak = false;
    std::string_view ham;
    // front() needs a non-empty target; istekSatiriCoz has refused an empty one before this runs.
    if (hedef.front() == '/') {
        ham = hedef;
    } else if (hedef == "*") {
        yol = "*";
        return true;
    } else {
        size_t on = 0;
        if (hedef.size() > 7 && harfsizEsit(hedef.substr(0, 7), "http://"))
            on = 7;
        else if (hedef.size() > 8 && harfsizEsit(hedef.substr(0, 8), "https://"))
            on = 8;
        else
            return false;
        auto kalan = hedef.substr(on);
        size_t son = kalan.find_first_of("/?");
        otorite = std::string(kalan.substr(0, son));
        if (otorite.empty()) return false;
        mutlak = true;
        ham = son == std::string_view::npos ? std::string_view("/") : kalan.substr(son);
        if (ham.front() == '?') ham = "/";
    }
    size_t soru = ham.find('?');
    // The query is cut before decoding, so an encoded question mark stays in the path: "/a%3Fb?c"
    // becomes "/a?b".
    if (soru != std::string_view::npos) ham = ham.substr(0, soru);
    auto cozulen = yuzdeCoz(ham);
    if (!cozulen) return false;
    yol = std::move(*cozulen);
    return true;
}

// A value may hold visible characters, blanks, tabs and bytes above 0x7F; no other controls.
bool degerGecerli(std::string_view v) {
    // The unsigned type matters: as negative signed values, bytes above 0x7F would fall below 0x20
    // and be refused.
    for (unsigned char c : v)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// The head's lines without their line ends: the request line and the header lines (the empty
// line that ends the head is checked and dropped). 0, or 400.
int satirlaraBol(std::string_view metin, std::vector<std::string_view>& satirlar) {
    while (!metin.empty()) {
        size_t lf = metin.find('\n');
        if (lf == std::string_view::npos) return 400;
        auto s = metin.substr(0, lf);
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        // Only one CR before the LF was removed, so "\r\r\n" is refused here, as is a CR or a zero
        // byte within a line.
        if (s.find('\r') != std::string_view::npos || s.find('\0') != std::string_view::npos) return 400;
        satirlar.push_back(s);
        metin.remove_prefix(lf + 1);
    }
    // The request line, the header lines, and the empty line last of all.
    if (satirlar.size() < 2 || !satirlar.back().empty()) return 400;
    satirlar.pop_back();
    // A blank line in the middle would end the head early. This also guarantees that istekBasiCoz
    // can call front() on each header line; an empty request line fails later for lack of a space.
    for (size_t i = 1; i < satirlar.size(); ++i)
        if (satirlar[i].empty()) return 400;
    return 0;
}

// Method, target and version of the request line. 0, or 400 / 505.
int istekSatiriCoz(std::string_view ilk, IstekBasi& bas) {
    size_t b1 = ilk.find(' ');
    if (b1 == std::string_view::npos) return 400;
    size_t b2 = ilk.find(' ', b1 + 1);
    // Exactly two spaces are accepted; a third is an error, not part of the target or version.
    if (b2 == std::string_view::npos || ilk.find(' ', b2 + 1) != std::string_view::npos) return 400;
    auto yontem = ilk.substr(0, b1), hedef = ilk.substr(b1 + 1, b2 - b1 - 1), surum = ilk.substr(b2 + 1);
    if (!jetonMu(yontem) || hedef.empty()) return 400;
    for (unsigned char c : hedef)
        if (c <= 0x20 || c == 0x7F) return 400;
    if (surum.size() != 8 || surum.substr(0, 5) != "HTTP/" || surum[6] != '.' || surum[5] < '0' || surum[5] > '9' ||
        surum[7] < '0' || surum[7] > '9')
        return 400;
    // A well-formed version with another major number gets its own status: "HTTP/2.0" gives 505,
    // while "HTTP/x.1" has already given 400.
    if (surum[5] != '1') return 505;
    bas.surumAlt = surum[7] - '0';
    if (bas.surumAlt > 1) bas.surumAlt = 1;  // 1.x above 1.1 is served as 1.1
    bas.yontem = std::string(yontem);
    bas.hedef = std::string(hedef);
    return 0;
}

}  // namespace

std::optional<std::string> IstekBasi::baslik(std::string_view ad) const {
    for (const auto& [a, d] : basliklar)
        if (harfsizEsit(a, ad)) return d;
    return std::nullopt;
}

int istekBasiCoz(std::string_view metin, IstekBasi& bas) {
    // Old contents are cleared first, but a refusal later on can leave `bas` partly filled, so it
    // is usable only after a return of 0.
    bas = IstekBasi{};
    std::vector<std::string_view> satirlar;
    if (int r = satirlaraBol(metin, satirlar)) return r;
    if (int r = istekSatiriCoz(satirlar[0], bas)) return r;

    bool mutlak = false;
    std::string mutlakOtorite;
    if (!hedefCoz(bas.hedef, bas.yol, mutlakOtorite, mutlak)) return 400;

    int hostSayisi = 0;
    std::optional<unsigned long long> uzunluk;
    std::string aktarim;
    bool aktarimVar = false;
    for (size_t i = 1; i < satirlar.size(); ++i) {
        auto s = satirlar[i];
        if (s.front() == ' ' || s.front() == '\t') return 400;  // obsolete line folding
        size_t iki = s.find(':');
        if (iki == std::string_view::npos) return 400;
        auto ad = s.substr(0, iki);
        auto deger = owsKirp(s.substr(iki + 1));
        // The name is not trimmed, so "Host : a" is refused because a space is no token character.
        if (!jetonMu(ad) || !degerGecerli(deger)) return 400;
        bas.basliklar.emplace_back(std::string(ad), std::string(deger));

        if (harfsizEsit(ad, "Host")) {
            ++hostSayisi;
            // With an absolute target the Host header is still counted for the check below, but
            // its value does not replace the target's authority.
            if (!mutlak) bas.otorite = std::string(deger);
        } else if (harfsizEsit(ad, "Content-Length")) {
            unsigned long long n = 0;
            if (!ondalikCoz(deger, n)) return 400;
            // Repeated lengths are accepted only when equal: 5 and 5 pass, 5 and 6 give 400.
            if (uzunluk && *uzunluk != n) return 400;
            uzunluk = n;
        } else if (harfsizEsit(ad, "Transfer-Encoding")) {
            // Repeated lines are joined into one list, so two "chunked" lines count as two codings
            // and end in 501.
            if (aktarimVar) aktarim += ",";
            aktarim += std::string(deger);
            aktarimVar = true;
        } else if (harfsizEsit(ad, "Connection")) {
            for (auto t : virgulleBol(deger))
                if (harfsizEsit(t, "close")) bas.kapatIstendi = true;
        } else if (harfsizEsit(ad, "Expect")) {
            if (harfsizEsit(deger, "100-continue")) {
                // An HTTP/1.0 request with this expectation is served without the interim answer.
                if (bas.surumAlt == 1) bas.devamBekliyor = true;
            } else if (!deger.empty()) {
                return 417;
            }
        }
    }
    // HTTP/1.1 needs exactly one Host line, even with an absolute target; HTTP/1.0 may have none
    // or one.
    if (bas.surumAlt == 1 && hostSayisi != 1) return 400;
    if (hostSayisi > 1) return 400;
    if (mutlak) bas.otorite = mutlakOtorite;
    if (bas.surumAlt == 0) bas.kapatIstendi = true;

    if (aktarimVar) {
        // A length next to a transfer coding would give two answers to where the body ends, and
        // with it where the next request starts.
        if (bas.surumAlt == 0 || uzunluk) return 400;
        auto parcalar = virgulleBol(aktarim);
        // "gzip, chunked" gives 501, and so does an empty header value, which yields no items;
        // that is why presence is tracked in a flag and not by the text.
        if (parcalar.size() != 1 || kucukHarf(parcalar[0]) != "chunked") return 501;
        bas.govde = IstekBasi::Govde::Parcali;
    } else if (uzunluk) {
        bas.govde = IstekBasi::Govde::Uzunluk;
        bas.uzunluk = *uzunluk;
    }
    return 0;
}
