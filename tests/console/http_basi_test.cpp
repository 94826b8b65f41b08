// The request-head parser and the connection loop over an in-memory stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/http_sunucu.hpp"

namespace {

struct Beklenen {
    std::string ad;
    std::string bas;
    int kod;
    std::string yol = "/";
    std::string otorite = "h";
    IstekBasi::Govde govde = IstekBasi::Govde::Yok;
    unsigned long long uzunluk = 0;
    bool kapat = false;
    bool devam = false;
};

TEST(HttpBasi, CozumlemeKurallari) {
    using G = IstekBasi::Govde;
    const Beklenen durumlar[] = {
        {"yalın", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", 0},
        {"yalnız LF", "GET / HTTP/1.1\nHost: h\n\n", 0},
        {"yol çözülür, sorgu düşer", "GET /a%20b%2F?x=%zz HTTP/1.1\r\nHost: h\r\n\r\n", 0, "/a b/"},
        {"büyük harfli ad", "GET / HTTP/1.1\r\nhOsT:   h  \r\n\r\n", 0},
        {"mutlak hedef", "GET http://x:5/p?q HTTP/1.1\r\nHost: h\r\n\r\n", 0, "/p", "x:5"},
        {"mutlak hedef, yolsuz", "GET HTTPS://x:5?q HTTP/1.1\r\nHost: h\r\n\r\n", 0, "/", "x:5"},
        {"HTTP/1.0 Host'suz", "GET / HTTP/1.0\r\n\r\n", 0, "/", "", G::Yok, 0, true},
        {"uzunluk", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 12\r\n\r\n", 0, "/", "h", G::Uzunluk, 12},
        {"aynı uzunluk iki kez", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\n", 0, "/",
         "h", G::Uzunluk, 3},
        {"parçalı", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: Chunked\r\n\r\n", 0, "/", "h", G::Parcali},
        {"kapat", "GET / HTTP/1.1\r\nHost: h\r\nConnection: keep-alive, Close\r\n\r\n", 0, "/", "h", G::Yok, 0, true},
        {"devam", "POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-Continue\r\n\r\n", 0, "/", "h", G::Yok, 0, false, true},
        {"istek satırı eksik", "GET /\r\n\r\n", 400},
        {"çift boşluk", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"fazla parça", "GET / HTTP/1.1 x\r\nHost: h\r\n\r\n", 400},
        {"küçük sürüm adı", "GET / http/1.1\r\nHost: h\r\n\r\n", 400},
        {"başka sürüm", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
        {"yöntemde ayraç", "G(T / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"kötü yüzde", "GET /a%2 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"kötü yüzde 2", "GET /a%g0 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"yetki biçimi", "GET h:80 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"Host yok", "GET / HTTP/1.1\r\n\r\n", 400},
        {"iki Host", "GET / HTTP/1.1\r\nHost: h\r\nHost: h\r\n\r\n", 400},
        {"iki noktadan önce boşluk", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400},
        {"satır katlama", "GET / HTTP/1.1\r\nHost: h\r\n\tdevam\r\n\r\n", 400},
        {"iki nokta yok", "GET / HTTP/1.1\r\nHost h\r\n\r\n", 400},
        {"değerde denetim karakteri", "GET / HTTP/1.1\r\nHost: h\r\nX: a\x01z\r\n\r\n", 400},
        {"değerde tek CR", "GET / HTTP/1.1\r\nHost: h\r\nX: a\rz\r\n\r\n", 400},
        {"eksi uzunluk", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", 400},
        {"uzunlukta boşluk", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1 2\r\n\r\n", 400},
        {"taşan uzunluk", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
        {"farklı uzunluklar", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"uzunluk ve parçalı", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {"bilinmeyen kodlama", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"1.0 ile parçalı", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"bilinmeyen beklenti", "POST / HTTP/1.1\r\nHost: h\r\nExpect: x\r\n\r\n", 417},
        {"boş satırla bitmiyor", "GET / HTTP/1.1\r\nHost: h\r\n", 400},
    };
    for (const auto& d : durumlar) {
        IstekBasi b;
        int kod = istekBasiCoz(d.bas, b);
        EXPECT_EQ(kod, d.kod) << d.ad;
        if (kod != 0 || d.kod != 0) continue;
        EXPECT_EQ(b.yol, d.yol) << d.ad;
        EXPECT_EQ(b.otorite, d.otorite) << d.ad;
        EXPECT_EQ(b.govde, d.govde) << d.ad;
        EXPECT_EQ(b.uzunluk, d.uzunluk) << d.ad;
        EXPECT_EQ(b.kapatIstendi, d.kapat) << d.ad;
        EXPECT_EQ(b.devamBekliyor, d.devam) << d.ad;
    }
    IstekBasi b;
    ASSERT_EQ(istekBasiCoz("GET / HTTP/1.1\r\nHost: h\r\nX-Jeton:  a b \r\n\r\n", b), 0);
    EXPECT_EQ(b.baslik("x-jeton"), "a b");
    EXPECT_FALSE(b.baslik("x-yok"));
}

// Feeds the input in reads of a fixed size and collects everything the server writes.
class BellekAkisi : public Akis {
public:
    BellekAkisi(std::string g, size_t p) : girdi(std::move(g)), parca(p) {}
    long long oku(char* t, size_t n, std::optional<Zaman>) override {
        size_t al = std::min({n, parca, girdi.size() - konum});
        std::copy_n(girdi.data() + konum, al, t);
        konum += al;
        return static_cast<long long>(al);
    }
    bool yaz(std::string_view v, std::optional<Zaman>) override {
        cikti += v;
        return true;
    }
    std::string girdi;
    size_t parca;
    size_t konum = 0;
    std::string cikti;
};

// Answers with the body it read (at most `sinir` bytes), or "-" when the body broke.
std::string sur(const std::string& girdi, size_t parca, size_t sinir = 1 << 20) {
    BellekAkisi a(girdi, parca);
    baglantiyiSur(
        a,
        [&](const IstekBasi& b, GovdeOkuyucu& g) {
            Yanit y;
            auto m = b.yontem == "POST" ? g.oku(sinir) : std::optional<std::string>("");
            y.govde = m ? b.yol + "=" + *m : std::string("-");
            return y;
        },
        HttpAyari{});
    return a.cikti;
}

std::vector<std::string> govdeler(const std::string& cikti) {
    std::vector<std::string> o;
    size_t i = 0;
    while ((i = cikti.find("Content-Length: ", i)) != std::string::npos) {
        size_t n = std::stoul(cikti.substr(i + 16));
        size_t b = cikti.find("\r\n\r\n", i) + 4;
        o.push_back(cikti.substr(b, n));
        i = b + n;
    }
    return o;
}

TEST(HttpBaglantisi, GovdelerVeSiralar) {
    const std::string girdi =
        "\r\n"
        "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nabcde"
        "POST /b HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: "
        "1\r\n\r\n"
        "GET /c HTTP/1.1\r\nHost: h\r\n\r\n"
        "POST /d HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"
        "POST /e HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n0123456789"
        "POST /f HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"
        "GET /g HTTP/1.1\r\nHost: h\r\n\r\n";
    const std::vector<std::string> beklenen = {
        "/a=abcde", "/b=abc0123456789", "/c=", "/d=", "/e=0123456789", "/f=abcde", "/g="};
    // However the bytes are cut into reads, the answers are the same; a body longer than what
    // the handler read is dropped so that the next request is found.
    const std::vector<std::string> dortBayt = {"/a=abcd", "/b=abc0", "/c=", "/d=", "/e=0123", "/f=abcd", "/g="};
    for (size_t parca : {1, 2, 3, 7, 64, 100000}) EXPECT_EQ(govdeler(sur(girdi, parca, 4)), dortBayt) << parca;
    for (size_t parca : {1, 5, 100000}) EXPECT_EQ(govdeler(sur(girdi, parca)), beklenen) << parca;
}

TEST(HttpBaglantisi, BozukVeEksikGovde) {
    // A chunk line that is not hex, a chunk without its line end, a body cut short: the handler
    // learns it, and nothing after it is served.
    const std::string durumlar[] = {
        "POST /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\nGET /x "
        "HTTP/1.1\r\nHost: h\r\n\r\n",
        "POST /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n0\r\n\r\nGET /x "
        "HTTP/1.1\r\nHost: h\r\n\r\n",
        "POST /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(5000, '1') + "\r\n",
        "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc",
    };
    for (const auto& d : durumlar) {
        auto c = sur(d, 3);
        EXPECT_EQ(govdeler(c).size(), 1u) << d;
        EXPECT_NE(c.find("Connection: close"), std::string::npos) << d;
        EXPECT_EQ(c.find("/x="), std::string::npos) << d;
    }
    EXPECT_EQ(govdeler(sur(durumlar[3], 3)), std::vector<std::string>{"-"});
}

TEST(HttpBaglantisi, BuyukBasReddedilir) {
    std::string bas = "GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(1 << 20, 'a') + "\r\n\r\n";
    auto c = sur(bas, 65536);
    EXPECT_EQ(c.rfind("HTTP/1.1 431 ", 0), 0u) << c.substr(0, 40);
}

TEST(HttpGovdesi, IlkJsonDegeri) {
    EXPECT_EQ(ilkJsonNesnesi(R"({"a":1}{"b":2})"), nlohmann::json({{"a", 1}}));
    EXPECT_EQ(ilkJsonNesnesi(""), nlohmann::json::object());
    EXPECT_EQ(ilkJsonNesnesi(" \r\n\t"), nlohmann::json::object());
    EXPECT_EQ(ilkJsonNesnesi(R"({"a":1)"), std::nullopt);
    EXPECT_EQ(ilkJsonNesnesi("[]"), std::nullopt);
    EXPECT_EQ(ilkJsonNesnesi(std::string(100000, '[')), std::nullopt);
}

}  // namespace
