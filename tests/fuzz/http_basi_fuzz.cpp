// libFuzzer target for the console server's request-head parser and body handling.
// The input is a byte stream from one client; the connection loop serves it from memory, once
// in reads of one byte and once in reads of a size the input chooses. Besides crashes and
// sanitizer reports it checks that both give the same answers and that every answer is whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/http_sunucu.hpp"

namespace {

class BellekAkisi : public Akis {
public:
    BellekAkisi(std::string_view g, size_t p) : girdi(g), parca(p) {}
    long long oku(char* t, size_t n, std::optional<Zaman>) override {
        size_t al = std::min({n, parca, girdi.size() - konum});
        std::copy_n(girdi.data() + konum, al, t);
        konum += al;
        return static_cast<long long>(al);
    }
    bool yaz(std::string_view v, std::optional<Zaman>) override {
        cikti.append(v);
        return true;
    }
    std::string_view girdi;
    size_t parca;
    size_t konum = 0;
    std::string cikti;
};

std::string sur(std::string_view girdi, size_t parca, size_t sinir) {
    BellekAkisi a(girdi, parca);
    HttpAyari ayar;
    ayar.basSiniri = 4096;  // small, so that the refusal of long heads is reached too
    ayar.ortakBasliklar = {{"X-Frame-Options", "DENY"}};
    baglantiyiSur(
        a,
        [sinir](const IstekBasi& b, GovdeOkuyucu& g) {
            Yanit y;
            if (b.yontem == "POST") {
                auto m = g.oku(sinir);
                if (!m) {
                    y.durum = 400;
                    return y;
                }
                y.govde = ilkJsonNesnesi(*m)
                              .value_or(nlohmann::json())
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            y.govde += b.yol;
            if (auto j = b.baslik("x-jeton")) y.govde += *j;
            // A HEAD answer carries its length but no body; the output check cannot tell it apart.
            if (b.yontem == "HEAD") y.govde.clear();
            return y;
        },
        ayar);
    return a.cikti;
}

// Every answer in the output is a status line, headers and exactly Content-Length bytes.
bool yanitlarTam(std::string_view c) {
    while (!c.empty()) {
        if (c.substr(0, 9) != "HTTP/1.1 ") return false;
        size_t son = c.find("\r\n\r\n");
        if (son == std::string_view::npos) return false;
        auto bas = c.substr(0, son + 4);
        if (bas.substr(9, 3) == "100") {
            c.remove_prefix(bas.size());
            continue;
        }
        size_t u = bas.find("\r\nContent-Length: ");
        if (u == std::string_view::npos) return false;
        size_t n = std::stoul(std::string(bas.substr(u + 18, bas.find("\r\n", u + 18) - u - 18)));
        if (c.size() < bas.size() + n) return false;
        c.remove_prefix(bas.size() + n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
    if (boyut < 2) return 0;
    size_t parca = 1 + (veri[0] % 64) * (veri[0] >= 128 ? 1024 : 1);
    size_t sinir = veri[1] % 8 == 0 ? (1u << 20) : veri[1] % 32;
    std::string_view girdi(reinterpret_cast<const char*>(veri) + 2, boyut - 2);

    IstekBasi b;
    istekBasiCoz(girdi, b);

    std::string tek = sur(girdi, 1, sinir);
    std::string secilen = sur(girdi, parca, sinir);
    if (tek != secilen || !yanitlarTam(tek)) __builtin_trap();
    return 0;
}
