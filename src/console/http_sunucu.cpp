#include "console/http_sunucu.hpp"

#include <algorithm>
#include <cstring>

#include "core/metin.hpp"
#include "core/url.hpp"

namespace {

using Zaman = Akis::Zaman;

// Bytes of a body that are read and dropped after the answer so that the connection can carry
// the next request; a longer rest closes the connection instead.
constexpr unsigned long long drenajSiniri = 64ull << 20;
// One chunk-size or trailer line.
constexpr size_t parcaSatirSiniri = 4096;

bool jetonKarakteri(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool jetonMu(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!jetonKarakteri(c)) return false;
    return true;
}

std::string_view owsKirp(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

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
    if (soru != std::string_view::npos) ham = ham.substr(0, soru);
    auto cozulen = yuzdeCoz(ham);
    if (!cozulen) return false;
    yol = std::move(*cozulen);
    return true;
}

// A value may hold visible characters, blanks, tabs and bytes above 0x7F; no other controls.
bool degerGecerli(std::string_view v) {
    for (unsigned char c : v)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// ---- buffered reading -------------------------------------------------------

class Tampon {
public:
    explicit Tampon(Akis& a) : akis(a) {}

    size_t mevcut() const { return veri.size() - bas; }
    std::string_view gorunum() const { return std::string_view(veri).substr(bas); }
    void tuket(size_t n) {
        bas += n;
        if (bas == veri.size()) {
            veri.clear();
            bas = 0;
        }
    }
    // Reads once more; false when the peer closed, the read failed or the deadline passed.
    bool doldur(std::optional<Zaman> sonAn) {
        if (bas > 0 && (bas >= 65536 || bas * 2 >= veri.size())) {
            veri.erase(0, bas);
            bas = 0;
        }
        char parca[16384];
        long long n = akis.oku(parca, sizeof parca, sonAn);
        if (n <= 0) return false;
        veri.append(parca, static_cast<size_t>(n));
        return true;
    }

private:
    Akis& akis;
    std::string veri;
    size_t bas = 0;
};

// ---- request bodies -----------------------------------------------------------

class Govde final : public GovdeOkuyucu {
public:
    Govde(const IstekBasi& b, Tampon& t, Akis& a, Zaman okumaSonu, Zaman yazmaSonu)
        : bas(b), tampon(t), akis(a), okumaSonAni(okumaSonu), yazmaSonAni(yazmaSonu) {
        if (bas.govde == IstekBasi::Govde::Yok || (bas.govde == IstekBasi::Govde::Uzunluk && bas.uzunluk == 0))
            bitti = true;
        kalan = bas.uzunluk;
    }

    std::optional<std::string> oku(size_t sinir) override {
        if (bozuk) return std::nullopt;
        devamGonder();
        std::string o;
        if (!cek(sinir, okumaSonAni, &o)) return std::nullopt;
        return o;
    }

    // Reads and drops the rest of the body before the deadline; false when that fails.
    bool bosalt(std::optional<Zaman> sonAn) {
        if (bozuk) return false;
        if (bitti) return true;
        if (bas.govde == IstekBasi::Govde::Uzunluk && kalan > drenajSiniri) return false;
        return cek(drenajSiniri, sonAn, nullptr) && bitti;
    }

    bool bittiMi() const { return bitti; }
    bool bozukMu() const { return bozuk; }
    // A client that waits for "100 Continue" and never got it may not have sent its body.
    bool govdeGelmemisOlabilir() const { return bas.devamBekliyor && !devamGonderildi && !bitti; }
    // Whether the rest can be dropped after the answer, so that the connection stays open.
    bool bosaltilabilir() const {
        if (bitti) return true;
        if (bozuk || govdeGelmemisOlabilir()) return false;
        return bas.govde == IstekBasi::Govde::Parcali || kalan <= drenajSiniri;
    }

private:
    void devamGonder() {
        if (bitti || devamGonderildi || !bas.devamBekliyor) return;
        devamGonderildi = true;
        if (!akis.yaz("HTTP/1.1 100 Continue\r\n\r\n", yazmaSonAni)) bozuk = true;
    }

    bool bayt(std::optional<Zaman> sonAn) {
        if (tampon.mevcut() > 0) return true;
        if (tampon.doldur(sonAn)) return true;
        bozuk = true;
        return false;
    }

    // Up to `sinir` bytes of body data into `hedef` (dropped when null).
    bool cek(size_t sinir, std::optional<Zaman> sonAn, std::string* hedef) {
        size_t alinan = 0;
        while (!bitti && alinan < sinir) {
            if (bas.govde == IstekBasi::Govde::Parcali && parcaKalan == 0) {
                if (!parcaBasi(sonAn)) return false;
                continue;
            }
            if (!bayt(sonAn)) return false;
            unsigned long long ust = bas.govde == IstekBasi::Govde::Parcali ? parcaKalan : kalan;
            size_t al = std::min<unsigned long long>({tampon.mevcut(), ust, sinir - alinan});
            if (hedef) hedef->append(tampon.gorunum().substr(0, al));
            tampon.tuket(al);
            alinan += al;
            if (bas.govde == IstekBasi::Govde::Parcali) {
                parcaKalan -= al;
                if (parcaKalan == 0) parcaSonuBekleniyor = true;
            } else {
                kalan -= al;
                if (kalan == 0) bitti = true;
            }
        }
        return true;
    }

    // One line of the chunked framing, without its line end.
    bool satir(std::optional<Zaman> sonAn, std::string& o) {
        o.clear();
        for (;;) {
            if (!bayt(sonAn)) return false;
            auto g = tampon.gorunum();
            size_t lf = g.find('\n');
            size_t al = lf == std::string_view::npos ? g.size() : lf;
            if (o.size() + al > parcaSatirSiniri) {
                bozuk = true;
                return false;
            }
            o.append(g.substr(0, al));
            if (lf == std::string_view::npos) {
                tampon.tuket(al);
                continue;
            }
            tampon.tuket(lf + 1);
            if (!o.empty() && o.back() == '\r') o.pop_back();
            if (o.find('\r') != std::string::npos) {
                bozuk = true;
                return false;
            }
            return true;
        }
    }

    // The line end after a chunk's data, then the next chunk's size line (and at the last
    // chunk its trailer section).
    bool parcaBasi(std::optional<Zaman> sonAn) {
        std::string s;
        if (parcaSonuBekleniyor) {
            if (!satir(sonAn, s)) return false;
            if (!s.empty()) return hatali();
            parcaSonuBekleniyor = false;
        }
        if (!satir(sonAn, s)) return false;
        std::string_view v(s);
        size_t nokta = v.find(';');
        v = owsKirp(v.substr(0, nokta));
        if (v.empty() || v.size() > 15) return hatali();
        unsigned long long n = 0;
        for (char c : v) {
            int d = onaltiDegeri(c);
            if (d < 0) return hatali();
            n = n * 16 + static_cast<unsigned>(d);
        }
        if (n > 0) {
            parcaKalan = n;
            return true;
        }
        size_t toplam = 0;
        for (;;) {
            if (!satir(sonAn, s)) return false;
            if (s.empty()) break;
            toplam += s.size();
            if (toplam > (1u << 20)) return hatali();
        }
        bitti = true;
        return true;
    }

    bool hatali() {
        bozuk = true;
        return false;
    }

    const IstekBasi& bas;
    Tampon& tampon;
    Akis& akis;
    Zaman okumaSonAni;
    Zaman yazmaSonAni;
    unsigned long long kalan = 0;       // Uzunluk: bytes not read yet
    unsigned long long parcaKalan = 0;  // Parcali: bytes of the current chunk not read yet
    bool parcaSonuBekleniyor = false;
    bool bitti = false;
    bool bozuk = false;
    bool devamGonderildi = false;
};

// ---- answers ------------------------------------------------------------------

std::string yanitMetni(const Yanit& y, const HttpAyari& ayar, bool kapat, bool basSadece) {
    std::string o = "HTTP/1.1 " + std::to_string(y.durum) + " " + std::string(durumAciklamasi(y.durum)) + "\r\n";
    auto ekle = [&](const Basliklar& b) {
        for (const auto& [ad, deger] : b) {
            o += ad;
            o += ": ";
            o += deger;
            o += "\r\n";
        }
    };
    ekle(ayar.ortakBasliklar);
    ekle(y.basliklar);
    o += "Content-Length: " + std::to_string(y.govde.size()) + "\r\n";
    if (kapat) o += "Connection: close\r\n";
    o += "\r\n";
    if (!basSadece) o += y.govde;
    return o;
}

Yanit duzMetinYanit(int durum) {
    Yanit y;
    y.durum = durum;
    y.basliklar = {{"Content-Type", "text/plain; charset=utf-8"}};
    y.govde = std::to_string(durum) + " " + std::string(durumAciklamasi(durum));
    return y;
}

// Where the head ends: just after the empty line; npos while it has not arrived. `taranan`
// keeps the search linear when the head comes in small pieces.
size_t basSonu(std::string_view g, size_t& taranan) {
    for (;;) {
        size_t lf = g.find('\n', taranan);
        if (lf == std::string_view::npos) {
            taranan = g.size();
            return std::string_view::npos;
        }
        if (lf + 1 >= g.size()) {
            taranan = lf;
            return std::string_view::npos;
        }
        if (g[lf + 1] == '\n') return lf + 2;
        if (g[lf + 1] == '\r') {
            if (lf + 2 >= g.size()) {
                taranan = lf;
                return std::string_view::npos;
            }
            if (g[lf + 2] == '\n') return lf + 3;
        }
        taranan = lf + 1;
    }
}

}  // namespace

std::optional<std::string> IstekBasi::baslik(std::string_view ad) const {
    for (const auto& [a, d] : basliklar)
        if (harfsizEsit(a, ad)) return d;
    return std::nullopt;
}

std::string_view durumAciklamasi(int durum) {
    switch (durum) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

int istekBasiCoz(std::string_view metin, IstekBasi& bas) {
    bas = IstekBasi{};
    std::vector<std::string_view> satirlar;
    while (!metin.empty()) {
        size_t lf = metin.find('\n');
        if (lf == std::string_view::npos) return 400;
        auto s = metin.substr(0, lf);
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        if (s.find('\r') != std::string_view::npos || s.find('\0') != std::string_view::npos) return 400;
        satirlar.push_back(s);
        metin.remove_prefix(lf + 1);
    }
    // The request line, the header lines, and the empty line last of all.
    if (satirlar.size() < 2 || !satirlar.back().empty()) return 400;
    satirlar.pop_back();
    for (size_t i = 1; i < satirlar.size(); ++i)
        if (satirlar[i].empty()) return 400;

    auto ilk = satirlar[0];
    size_t b1 = ilk.find(' ');
    if (b1 == std::string_view::npos) return 400;
    size_t b2 = ilk.find(' ', b1 + 1);
    if (b2 == std::string_view::npos || ilk.find(' ', b2 + 1) != std::string_view::npos) return 400;
    auto yontem = ilk.substr(0, b1), hedef = ilk.substr(b1 + 1, b2 - b1 - 1), surum = ilk.substr(b2 + 1);
    if (!jetonMu(yontem) || hedef.empty()) return 400;
    for (unsigned char c : hedef)
        if (c <= 0x20 || c == 0x7F) return 400;
    if (surum.size() != 8 || surum.substr(0, 5) != "HTTP/" || surum[6] != '.' || surum[5] < '0' || surum[5] > '9' ||
        surum[7] < '0' || surum[7] > '9')
        return 400;
    if (surum[5] != '1') return 505;
    bas.surumAlt = surum[7] - '0';
    if (bas.surumAlt > 1) bas.surumAlt = 1;  // 1.x above 1.1 is served as 1.1
    bas.yontem = std::string(yontem);
    bas.hedef = std::string(hedef);

    bool mutlak = false;
    std::string mutlakOtorite;
    if (!hedefCoz(hedef, bas.yol, mutlakOtorite, mutlak)) return 400;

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
        if (!jetonMu(ad) || !degerGecerli(deger)) return 400;
        bas.basliklar.emplace_back(std::string(ad), std::string(deger));

        if (harfsizEsit(ad, "Host")) {
            ++hostSayisi;
            if (!mutlak) bas.otorite = std::string(deger);
        } else if (harfsizEsit(ad, "Content-Length")) {
            unsigned long long n = 0;
            if (!ondalikCoz(deger, n)) return 400;
            if (uzunluk && *uzunluk != n) return 400;
            uzunluk = n;
        } else if (harfsizEsit(ad, "Transfer-Encoding")) {
            if (aktarimVar) aktarim += ",";
            aktarim += std::string(deger);
            aktarimVar = true;
        } else if (harfsizEsit(ad, "Connection")) {
            for (auto t : virgulleBol(deger))
                if (harfsizEsit(t, "close")) bas.kapatIstendi = true;
        } else if (harfsizEsit(ad, "Expect")) {
            if (harfsizEsit(deger, "100-continue")) {
                if (bas.surumAlt == 1) bas.devamBekliyor = true;
            } else if (!deger.empty()) {
                return 417;
            }
        }
    }
    if (bas.surumAlt == 1 && hostSayisi != 1) return 400;
    if (hostSayisi > 1) return 400;
    if (mutlak) bas.otorite = mutlakOtorite;
    if (bas.surumAlt == 0) bas.kapatIstendi = true;

    if (aktarimVar) {
        if (bas.surumAlt == 0 || uzunluk) return 400;
        auto parcalar = virgulleBol(aktarim);
        if (parcalar.size() != 1 || kucukHarf(parcalar[0]) != "chunked") return 501;
        bas.govde = IstekBasi::Govde::Parcali;
    } else if (uzunluk) {
        bas.govde = IstekBasi::Govde::Uzunluk;
        bas.uzunluk = *uzunluk;
    }
    return 0;
}

std::optional<nlohmann::json> ilkJsonNesnesi(std::string_view govde) {
    if (govde.find_first_not_of(" \t\r\n") == std::string_view::npos) return nlohmann::json::object();
    // Not strict: parsing stops after the first value, whatever follows it. Straight from the
    // text: a stream would copy it and bring the stream library into the program.
    nlohmann::json j;
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> kurucu(j, false);
    if (!nlohmann::json::sax_parse(govde.begin(), govde.end(), &kurucu, nlohmann::json::input_format_t::json, false))
        return std::nullopt;
    if (!j.is_object()) return std::nullopt;
    return j;
}

void baglantiyiSur(Akis& akis, const IstekIsleyici& isleyici, const HttpAyari& ayar) {
    auto yazmaSonu = [&] { return std::chrono::steady_clock::now() + ayar.yazmaSuresi; };
    Tampon tampon(akis);
    auto sonAn = std::chrono::steady_clock::now() + ayar.basSuresi;
    for (;;) {
        // Empty lines before a request line are passed over.
        size_t taranan = 0, son = std::string_view::npos;
        for (;;) {
            auto g = tampon.gorunum();
            size_t bos = 0;
            while (bos < g.size() && (g[bos] == '\n' || (g[bos] == '\r' && bos + 1 < g.size() && g[bos + 1] == '\n')))
                bos += g[bos] == '\n' ? 1 : 2;
            if (bos > 0) {
                tampon.tuket(bos);
                taranan = 0;
                continue;
            }
            if (!g.empty() && !(g.size() == 1 && g[0] == '\r')) {
                son = basSonu(g, taranan);
                if (son != std::string_view::npos) break;
            }
            if (g.size() > ayar.basSiniri) {
                akis.yaz(yanitMetni(duzMetinYanit(431), ayar, true, false), yazmaSonu());
                return;
            }
            if (!tampon.doldur(sonAn)) return;  // closed, failed, or out of head time: no answer
        }
        if (son > ayar.basSiniri) {
            akis.yaz(yanitMetni(duzMetinYanit(431), ayar, true, false), yazmaSonu());
            return;
        }

        IstekBasi bas;
        int red = istekBasiCoz(tampon.gorunum().substr(0, son), bas);
        tampon.tuket(son);
        if (red != 0) {
            akis.yaz(yanitMetni(duzMetinYanit(red), ayar, true, false), yazmaSonu());
            return;
        }

        auto basSonu = std::chrono::steady_clock::now();
        Govde govde(bas, tampon, akis, basSonu + ayar.govdeSuresi, basSonu + ayar.yazmaSuresi);
        Yanit yanit;
        bool coktu = false;
        try {
            yanit = isleyici(bas, govde);
        } catch (const std::exception&) {
            coktu = true;
        }
        if (coktu) yanit = duzMetinYanit(500);

        bool kapat = coktu || bas.kapatIstendi || !govde.bosaltilabilir();
        if (!akis.yaz(yanitMetni(yanit, ayar, kapat, bas.yontem == "HEAD"), yazmaSonu())) return;
        if (kapat) return;
        sonAn = std::chrono::steady_clock::now() + ayar.basSuresi;
        if (!govde.bosalt(sonAn)) return;
    }
}
