#include "console/http_sunucu.hpp"

#include <algorithm>

#include "core/metin.hpp"

namespace {

using httpSunucuIc::owsKirp;
using Zaman = Akis::Zaman;

// Bytes of a body that are read and dropped after the answer so that the connection can carry
// the next request; a longer rest closes the connection instead.
constexpr unsigned long long drenajSiniri = 64ull << 20;
// One chunk-size or trailer line.
constexpr size_t parcaSatirSiniri = 4096;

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
