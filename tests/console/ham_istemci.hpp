#pragma once
// A raw HTTP client over the system's sockets: the tests see and send every byte.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/ag.hpp"
#include "core/metin.hpp"

struct HamYanit {
    int durum = 0;
    std::string ham;                               // the whole answer as it came
    std::map<std::string, std::string> basliklar;  // names in lower case
    std::string govde;
    std::string baslik(const std::string& ad) const {
        auto it = basliklar.find(ad);
        return it == basliklar.end() ? std::string() : it->second;
    }
};

class HamIstemci {
public:
    explicit HamIstemci(int port) {
        auto s = baglan("127.0.0.1", port, std::chrono::seconds(5));
        if (s) soket = std::move(*s);
    }
    bool bagli() const { return soket.gecerli(); }
    bool gonder(std::string_view veri) { return !soket.hepsiniYaz(veri); }

    // One answer delimited by its Content-Length (a HEAD answer has no body). nullopt when the
    // connection ended or the time ran out before it was whole.
    std::optional<HamYanit> yanit(bool govdesiz = false, std::chrono::milliseconds sure = std::chrono::seconds(10)) {
        auto son = std::chrono::steady_clock::now() + sure;
        size_t basSonu;
        while ((basSonu = tampon.find("\r\n\r\n")) == std::string::npos)
            if (!doldur(son)) return std::nullopt;
        HamYanit y;
        std::string bas = tampon.substr(0, basSonu);
        auto satirlar = bol(bas, '\n');
        if (satirlar.empty() || satirlar[0].size() < 12) return std::nullopt;
        y.durum = std::stoi(satirlar[0].substr(9, 3));
        for (size_t i = 1; i < satirlar.size(); ++i) {
            auto s = satirlar[i];
            if (!s.empty() && s.back() == '\r') s.pop_back();
            auto iki = s.find(':');
            if (iki == std::string::npos) continue;
            y.basliklar[kucukHarf(s.substr(0, iki))] = kirp(s.substr(iki + 1));
        }
        size_t uzunluk = govdesiz || y.durum == 100 ? 0 : std::stoul("0" + y.baslik("content-length"));
        while (tampon.size() < basSonu + 4 + uzunluk)
            if (!doldur(son)) return std::nullopt;
        y.ham = tampon.substr(0, basSonu + 4 + uzunluk);
        y.govde = y.ham.substr(basSonu + 4);
        tampon.erase(0, y.ham.size());
        return y;
    }

    // Whether the server closes the connection within the time (bytes that come first are kept).
    bool kapanir(std::chrono::milliseconds sure) {
        auto son = std::chrono::steady_clock::now() + sure;
        for (;;) {
            char b[4096];
            auto r = soket.oku(b, sizeof b, son);
            if (!r) return !r.error().ayni(agZamanAsimi());
            if (*r == 0) return true;
            tampon.append(b, *r);
        }
    }
    const std::string& okunan() const { return tampon; }

private:
    bool doldur(std::chrono::steady_clock::time_point son) {
        char b[65536];
        auto r = soket.oku(b, sizeof b, son);
        if (!r || *r == 0) return false;
        tampon.append(b, *r);
        return true;
    }
    Soket soket;
    std::string tampon;
};

// A POST to the console with its token and own Host, the body as given.
inline std::string konsolIstegi(int port, std::string_view jeton, std::string_view yol, std::string_view govde,
                                std::string_view ek = {}) {
    std::string s = "POST " + std::string(yol) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nX-Jeton: " + std::string(jeton) +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(govde.size()) + "\r\n" +
                    std::string(ek) + "\r\n";
    return s + std::string(govde);
}
