/*
 * Sends real requests through httpGonder to a local test server and checks both ends: the answer
 * or error text the caller gets, and the requests the server recorded. A typical test builds its
 * own TestHttpSunucu, registers routes on it, then takes its URLs from adres(), which carries the
 * port of that server. Callbacks given to httpGonder see the head first and then the body in
 * chunks, and a false from either cancels the call. The redirect rules are also tried directly on
 * httpIc::yonlendirmeAdimi, without a network. Timing tests bound the elapsed time from both sides
 * or only from above.
 */
#include "core/http.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/ag.hpp"
#include "ortak/test_http_sunucu.hpp"

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;

namespace {

// The steady clock keeps a change of the system time out of the measurement. The cast drops the
// fraction, so 1400.9 ms reads as 1400.
std::chrono::milliseconds gecen(Saat::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Saat::now() - t);
}

// Fields not set here keep the defaults of HttpIstek, and the tests rely on two of them: the
// method is GET and redirects are followed. The ten seconds bound a hung call.
HttpIstek istekYap(std::string url, std::chrono::milliseconds sure = 10s) {
    HttpIstek i;
    i.url = std::move(url);
    i.zamanAsimi = sure;
    return i;
}

// An empty parca is found in every text, so a caller must pass a real word for the check to mean
// anything.
bool iceriyor(const std::string& metin, const std::string& parca) { return metin.find(parca) != std::string::npos; }

}  // namespace

TEST(http, GetGovdeyiVeBasliklariVerir) {
    TestHttpSunucu sunucu;
    // The route echoes the query as it received it and sends X-Ozel twice, which lets one answer
    // show both the query's encoding and the handling of a repeated header.
    sunucu.rota("/merhaba", [](const TestIstek& i, TestYanit& y) {
        y.gonder(200, "merhaba dünya " + i.Sorgu,
                 {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Ozel", "bir"}, {"X-Ozel", "iki"}});
    });
    int basSayisi = 0;
    auto y = httpGonder(istekYap(sunucu.adres("/merhaba?a=1&b=%C3%BC")), [&](const HttpYanit& b) {
        // The head callback must run once per call, before the result is returned. True lets the
        // transfer go on.
        ++basSayisi;
        EXPECT_EQ(b.durum, 200);
        // Looked up in lower case though sent as X-Ozel: header names are matched without regard
        // to case.
        EXPECT_EQ(b.baslik("x-ozel"), "iki");
        return true;
    });
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(basSayisi, 1);
    EXPECT_EQ(y->durum, 200);
    // The escapes of the query arrive undecoded; neither side turns %C3%BC into a letter.
    EXPECT_EQ(y->govde, "merhaba dünya a=1&b=%C3%BC");
    EXPECT_EQ(y->baslik("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(y->baslik("x-ozel"), "iki");  // a repeated name keeps the last
    // Content-Length counts bytes, not letters: the ü of the body takes two in UTF-8, so its 26
    // characters give 27.
    EXPECT_EQ(y->baslik("content-length"), std::to_string(y->govde.size()));

    auto gelen = sunucu.istekler();
    ASSERT_EQ(gelen.size(), 1u);
    EXPECT_EQ(gelen[0].Yontem, "GET");
    EXPECT_EQ(gelen[0].Hedef, "/merhaba?a=1&b=%C3%BC");
    // The port is part of the Host header because it is not the default one of http.
    EXPECT_EQ(gelen[0].baslik("host"), "127.0.0.1:" + std::to_string(sunucu.port()));
    EXPECT_TRUE(gelen[0].Govde.empty());
}

TEST(http, PostGovdesiVeOzelBasliklarSunucuyaUlasir) {
    TestHttpSunucu sunucu;
    sunucu.rota("/api", [](const TestIstek& i, TestYanit& y) { y.gonder(201, "alındı:" + i.Govde); });
    std::string govde = R"({"kod":"ravik","metin":"çğıöşü"})";
    govde += std::string(200000, 'g');  // larger than one socket read on both sides
    auto i = istekYap(sunucu.adres("/api"));
    i.yontem = "POST";
    i.govde = govde;
    i.basliklar = {{"Content-Type", "application/json"}, {"X-Jeton", "abc123"}, {"User-Agent", "Deneme/1.0"}};
    auto y = httpGonder(i);
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(y->durum, 201);
    EXPECT_EQ(y->govde, "alındı:" + govde);

    auto gelen = sunucu.istekler();
    ASSERT_EQ(gelen.size(), 1u);
    EXPECT_EQ(gelen[0].Yontem, "POST");
    EXPECT_EQ(gelen[0].Govde, govde);
    EXPECT_EQ(gelen[0].baslik("content-type"), "application/json");
    EXPECT_EQ(gelen[0].baslik("x-jeton"), "abc123");
    EXPECT_EQ(gelen[0].baslik("user-agent"), "Deneme/1.0");
    EXPECT_EQ(gelen[0].baslik("content-length"), std::to_string(govde.size()));

    // Another method with a body.
    i.yontem = "PUT";
    i.govde = "koy";
    y = httpGonder(i);
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    // The server's record grows over the whole test, so the PUT is entry 1, after the POST at
    // entry 0.
    gelen = sunucu.istekler();
    ASSERT_EQ(gelen.size(), 2u);
    EXPECT_EQ(gelen[1].Yontem, "PUT");
    EXPECT_EQ(gelen[1].Govde, "koy");
}

TEST(http, YonlendirmeIzlenirVeSonYanitinBasliklariKalir) {
    TestHttpSunucu sunucu;
    sunucu.rota("/eski", [](const TestIstek&, TestYanit& y) {
        // This redirect has a body of its own, four bytes as announced. It must vanish when the
        // redirect is followed and be returned when it is not.
        y.basla(302, {{"Location", "/ara"}, {"X-Ilk", "evet"}, {"Content-Length", "4"}});
        y.yaz("gitt");
    });
    // The first hop gives a relative Location and this one an absolute address, so the chain
    // /eski, /ara, /yeni covers both forms.
    sunucu.rota("/ara", [&](const TestIstek&, TestYanit& y) { y.yonlendir(307, sunucu.adres("/yeni")); });
    sunucu.rota("/yeni", [](const TestIstek& i, TestYanit& y) {
        y.gonder(200, i.Yontem + ":" + i.Govde, {{"X-Son", "evet"}});
    });
    sunucu.rota("/dongu", [](const TestIstek&, TestYanit& y) { y.yonlendir(302, "/dongu"); });

    std::string parcalar;
    auto y = httpGonder(istekYap(sunucu.adres("/eski")), {}, [&](const char* v, size_t n) {
        parcalar.append(v, n);
        return true;
    });
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(y->durum, 200);
    EXPECT_EQ(parcalar, "GET:");  // no byte of a redirect's own body
    EXPECT_EQ(y->baslik("x-son"), "evet");
    // An absent header reads as an empty text. X-Ilk and Location belonged to earlier hops, so the
    // headers must start afresh with each answer.
    EXPECT_EQ(y->baslik("x-ilk"), "");
    EXPECT_EQ(y->baslik("location"), "");

    // 307 repeats the POST with its body.
    auto i = istekYap(sunucu.adres("/ara"));
    i.yontem = "POST";
    i.govde = "veri=1";
    y = httpGonder(i);
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(y->govde, "POST:veri=1");

    // Not followed: the redirect is the result.
    auto izlemeden = istekYap(sunucu.adres("/eski"));
    izlemeden.yonlendirmeIzle = false;
    y = httpGonder(izlemeden);
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(y->durum, 302);
    EXPECT_EQ(y->baslik("location"), "/ara");
    EXPECT_EQ(y->govde, "gitt");

    // A loop ends with an error after the allowed number of hops.
    auto dongu = istekYap(sunucu.adres("/dongu"));
    dongu.enFazlaYonlendirme = 3;
    // With a limit of 3, the first request and three followed hops make 4 requests. The range
    // below accepts one more or one fewer, but not a client that stops at once or runs on.
    y = httpGonder(dongu);
    ASSERT_FALSE(y.has_value());
    EXPECT_TRUE(iceriyor(y.error().metin, "yönlendirme")) << y.error().metin;
    size_t donguIstegi = 0;
    for (auto& g : sunucu.istekler()) donguIstegi += g.Yol == "/dongu";
    EXPECT_GE(donguIstegi, 3u);
    EXPECT_LE(donguIstegi, 5u);
}

TEST(http, YonlendirmeKurallari) {
    // Content-Type describes the body while Accept does not; the check at the end of the loop
    // looks at what happens to the former when the body is dropped.
    auto istek = [](std::string url, std::string yontem, std::string govde) {
        HttpIstek i;
        i.url = std::move(url);
        i.yontem = std::move(yontem);
        i.govde = std::move(govde);
        i.basliklar = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
        return i;
    };
    // One redirect: the request, the status and Location that answer it, and the request expected
    // next.
    struct Durum {
        std::string url, yontem, govde;
        int durum;
        std::string konum;
        std::string sonraki;  // empty: refused
        std::string yontemSonra;
        bool govdeKalir;
    };
    // Refused are a step from https to http, a scheme other than http or https, and a 307 or 308
    // that would repeat a POST or PUT to another host, port or scheme, even with an empty body. A
    // 302 or 303 turns POST into GET without a body and may go elsewhere. Locations resolve
    // against the current URL: "w" from /x/y gives /x/w, and "//b.ornek/z" keeps https.
    const Durum durumlar[] = {
        {"https://a.ornek/x/y", "GET", "", 302, "http://a.ornek/z", "", "", false},
        {"https://a.ornek/x/y", "GET", "", 301, "//b.ornek/z", "https://b.ornek/z", "GET", false},
        {"https://a.ornek/x/y", "POST", "{}", 307, "/z?q=1", "https://a.ornek/z?q=1", "POST", true},
        {"https://a.ornek/x/y", "POST", "{}", 308, "w", "https://a.ornek/x/w", "POST", true},
        {"https://a.ornek/x", "POST", "{}", 307, "https://b.ornek/x", "", "", false},
        {"https://a.ornek/x", "POST", "{}", 308, "https://a.ornek:8443/x", "", "", false},
        {"https://a.ornek/x", "POST", "{}", 307, "http://a.ornek/x", "", "", false},
        {"http://a.ornek/x", "POST", "{}", 302, "https://b.ornek/y", "https://b.ornek/y", "GET", false},
        {"http://a.ornek/x", "POST", "{}", 303, "http://b.ornek/y", "http://b.ornek/y", "GET", false},
        {"http://a.ornek/x", "GET", "", 307, "http://b.ornek/y", "http://b.ornek/y", "GET", false},
        {"http://127.0.0.1:9/x", "PUT", "", 307, "http://localhost:9/x", "", "", false},
        {"https://a.ornek/x", "GET", "", 302, "ftp://a.ornek/x", "", "", false},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.url + " " + std::to_string(d.durum) + " " + d.konum);
        auto s = httpIc::yonlendirmeAdimi(istek(d.url, d.yontem, d.govde), d.durum, d.konum);
        // A refusal carries an error and no next request, so the row must end here before s is
        // dereferenced.
        if (d.sonraki.empty()) {
            ASSERT_FALSE(s);
            EXPECT_TRUE(iceriyor(s.error().metin, "yönlendirme")) << s.error().metin;
            continue;
        }
        ASSERT_TRUE(s) << s.error().metin;
        EXPECT_EQ(s->url, d.sonraki);
        EXPECT_EQ(s->yontem, d.yontemSonra);
        EXPECT_EQ(s->govde, d.govdeKalir ? d.govde : "");
        bool turVar = false;
        for (auto& [ad, deger] : s->basliklar) turVar = turVar || ad == "Content-Type";
        // Content-Type goes only together with a dropped body. The GET rows never had one and keep
        // the header; a POST of "{}" answered with 302 loses both.
        EXPECT_EQ(turVar, d.govdeKalir || d.govde.empty());
    }
}

TEST(http, GovdeBaskaSunucuyaYenidenGitmez) {
    // 127.0.0.1 and localhost are two hosts to the client, though one server here.
    TestHttpSunucu sunucu;
    // Both names lead to the same server and port, so a request wrongly sent to the other host
    // would show up in this server's own record.
    std::string baska = "http://localhost:" + std::to_string(sunucu.port());
    sunucu.rota("/gec", [&](const TestIstek&, TestYanit& y) { y.yonlendir(307, baska + "/hedef"); });
    sunucu.rota("/gor", [&](const TestIstek&, TestYanit& y) { y.yonlendir(302, baska + "/hedef"); });
    sunucu.rota("/hedef", [](const TestIstek& i, TestYanit& y) { y.gonder(200, i.Yontem + ":" + i.Govde); });
    auto i = istekYap(sunucu.adres("/gec"));
    i.yontem = "POST";
    i.govde = R"({"servis_kod":"GIZLI"})";
    auto y = httpGonder(i);
    ASSERT_FALSE(y);
    EXPECT_TRUE(iceriyor(y.error().metin, "başka bir sunucuya")) << y.error().metin;
    // An error alone would not prove that nothing was sent; the record shows that the refusal came
    // before the second request.
    for (auto& g : sunucu.istekler()) EXPECT_NE(g.Yol, "/hedef") << "the body went to the other host";

    // The same POST is answered with 302 this time. It becomes a GET with no body, so nothing is
    // repeated to the other host and the hop is allowed.
    i.url = sunucu.adres("/gor");
    y = httpGonder(i);
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_EQ(y->govde, "GET:");
}

TEST(http, EsZamanliIsteklerKarismaz) {
    TestHttpSunucu sunucu;
    sunucu.rota("/yanki", [](const TestIstek& i, TestYanit& y) {
        y.bekle(50ms);  // keeps the calls overlapping
        // The reply begins with the caller's own query, so an answer handed to the wrong thread
        // cannot match.
        y.gonder(200, i.Sorgu + ":" + testDeseni(100000, i.Sorgu.size()));
    });
    std::vector<std::thread> isler;
    std::atomic<int> dogru{0};
    for (int k = 0; k < 8; ++k) {
        // k is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and stays alive until the joins below.
        isler.emplace_back([&, k] {
            std::string sorgu = "n=" + std::to_string(k);
            auto y = httpGonder(istekYap(sunucu.adres("/yanki?" + sorgu)));
            // The threads only count full matches; the verdict is given on the test's own thread
            // after all have ended.
            if (y && y->durum == 200 && y->govde == sorgu + ":" + testDeseni(100000, sorgu.size())) ++dogru;
        });
    }
    // Joining must come before the count is read, and before the vector goes: destroying a thread
    // that is still joinable ends the process.
    for (auto& t : isler) t.join();
    EXPECT_EQ(dogru.load(), 8);
}

TEST(http, OncekiCagrininBaglantisiKullanilmaz) {
    // A server may drop a kept-alive connection at any time, even as the next request arrives
    // on it. Each call therefore opens its own connection: here a request that comes on an
    // already used connection is dropped unanswered.
    TestHttpSunucu sunucu;
    // Guards kullanilan, which is shared by all calls of the route.
    std::mutex kilit;
    std::set<int> kullanilan;
    sunucu.rota("/tek", [&](const TestIstek& i, TestYanit& y) {
        bool yeni;
        {
            std::lock_guard k(kilit);
            // insert reports false when the connection's number is already in the set, which means
            // a second request came over it.
            yeni = kullanilan.insert(i.Baglanti).second;
        }
        // The lock is released by now, so no network action happens while it is held.
        if (!yeni) return y.kes();
        y.gonder(200, "tamam");
    });
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto y = httpGonder(istekYap(sunucu.adres("/tek")));
        ASSERT_TRUE(y.has_value()) << y.error().metin;
        EXPECT_EQ(y->govde, "tamam");
    }
    // Three calls, three connections: none was shared, and none was opened in addition.
    EXPECT_EQ(sunucu.baglantiSayisi(), 3);
}

TEST(http, HataDurumlariSonuctur) {
    TestHttpSunucu sunucu;
    // The status is taken from the path: "/404" loses its slash, is read as 404 and is answered
    // with "durum 404".
    sunucu.varsayilan(
        [](const TestIstek& i, TestYanit& y) { y.gonder(std::stoi(i.Yol.substr(1)), "durum " + i.Yol.substr(1)); });
    for (int durum : {204, 400, 404, 500, 503}) {
        SCOPED_TRACE(durum);
        int gorulen = 0;
        auto y = httpGonder(istekYap(sunucu.adres("/" + std::to_string(durum))), [&](const HttpYanit& b) {
            gorulen = b.durum;
            return true;
        });
        ASSERT_TRUE(y.has_value()) << y.error().metin;
        EXPECT_EQ(y->durum, durum);
        EXPECT_EQ(gorulen, durum);
        // A 204 answer has no body by the rules of HTTP, whatever text the handler passes, so an
        // empty one is expected for it alone.
        EXPECT_EQ(y->govde, durum == 204 ? "" : "durum " + std::to_string(durum));
    }
}

TEST(http, UzunluksuzVeParcaliGovdelerTamGelir) {
    TestHttpSunucu sunucu;
    std::string uzun = testDeseni(300000);
    // A copy: the route may be in its last send as the test ends, ordered only by the socket,
    // which the race checker cannot see.
    sunucu.rota("/uzunluksuz", [uzun](const TestIstek&, TestYanit& y) { y.uzunluksuz(200, uzun); });
    sunucu.rota("/parcali", [&](const TestIstek&, TestYanit& y) {
        y.parcali(200, {"bir ", "iki ", std::string(100000, 'u'), " son"});
    });
    auto y = httpGonder(istekYap(sunucu.adres("/uzunluksuz")));
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(y->govde.size(), uzun.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 300000-byte texts.
    EXPECT_TRUE(y->govde == uzun);
    // With no length announced, the end of the connection is what marks the end of this body.
    EXPECT_EQ(y->baslik("content-length"), "");

    y = httpGonder(istekYap(sunucu.adres("/parcali")));
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    // The chunks are joined in order and nothing of the framing between them is left in the body.
    EXPECT_EQ(y->govde, "bir iki " + std::string(100000, 'u') + " son");
}

TEST(http, BuyukGovdeParcalarHalindeAkar) {
    // 20 MiB, which is 20971520 bytes.
    constexpr size_t boy = 20u << 20;
    TestHttpSunucu sunucu;
    sunucu.rota("/buyuk", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", std::to_string(boy)}, {"Content-Type", "application/octet-stream"}});
        y.desenYaz(boy);
    });
    size_t toplam = 0, parcaSayisi = 0, enBuyuk = 0, yanlis = 0;
    bool basGeldi = false, basOnce = true;
    auto y = httpGonder(
        istekYap(sunucu.adres("/buyuk"), 60s),
        [&](const HttpYanit& b) {
            basGeldi = true;
            EXPECT_EQ(b.baslik("content-length"), std::to_string(boy));
            return true;
        },
        [&](const char* v, size_t n) {
            // Stays true only if the head callback ran before the first chunk.
            if (!basGeldi) basOnce = false;
            ++parcaSayisi;
            enBuyuk = std::max(enBuyuk, n);
            // Each byte is checked against its offset in the whole body, so a lost, repeated or
            // swapped chunk is noticed. toplam may grow only after this loop, since it is the
            // offset of the chunk's first byte.
            for (size_t k = 0; k < n; ++k) yanlis += v[k] != desenBayti(toplam + k);
            toplam += n;
            return true;
        });
    ASSERT_TRUE(y.has_value()) << y.error().metin;
    EXPECT_EQ(y->durum, 200);
    EXPECT_TRUE(basOnce);
    EXPECT_EQ(toplam, boy);
    EXPECT_EQ(yanlis, 0u);
    // A chunk holds at most 64 KiB, so 20 MiB must come in at least 320 of them; one big delivery
    // would fail both checks.
    EXPECT_LE(enBuyuk, 65536u);
    EXPECT_GE(parcaSayisi, boy / 65536);
    EXPECT_TRUE(y->govde.empty());  // streamed, not kept
}

TEST(http, YanitVermeyenSunucuToplamSuredeBiter) {
    TestHttpSunucu sunucu;
    sunucu.rota("/sessiz", [](const TestIstek&, TestYanit& y) { y.bekle(60s); });
    auto bas = Saat::now();
    auto y = httpGonder(istekYap(sunucu.adres("/sessiz"), 1500ms));
    auto sure = gecen(bas);
    ASSERT_FALSE(y.has_value());
    EXPECT_TRUE(iceriyor(y.error().metin, "zaman aşımı")) << y.error().metin;
    // The lower bound shows that the limit ended the call and not some earlier failure, with 100
    // ms of slack for timers. The upper one leaves two seconds for a busy machine.
    EXPECT_GE(sure, 1400ms);
    EXPECT_LT(sure, 3500ms);
}

TEST(http, DamlayanGovdeToplamSuredeBiter) {
    TestHttpSunucu sunucu;
    sunucu.rota("/damla", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", "100000"}});
        // Data keeps arriving here, so a limit that began anew with each read would not end the
        // call. Only one counted over the whole call does.
        y.damlat(std::string(100000, 'd'), 10, 100ms);
    });
    size_t alinan = 0;
    auto bas = Saat::now();
    auto y = httpGonder(istekYap(sunucu.adres("/damla"), 1500ms), {}, [&](const char*, size_t n) {
        alinan += n;
        return true;
    });
    auto sure = gecen(bas);
    ASSERT_FALSE(y.has_value());
    EXPECT_TRUE(iceriyor(y.error().metin, "zaman aşımı")) << y.error().metin;
    EXPECT_GT(alinan, 0u);  // the first drops arrived as they came
    EXPECT_GE(sure, 1400ms);
    EXPECT_LT(sure, 3500ms);
}

TEST(http, SunucusuzAdresHemenHataVerir) {
    int port;
    {
        // Port 0 lets the system choose a free port. The listener ends with the block, which
        // leaves a number that nobody listens on.
        auto d = Dinleyici::dinle("127.0.0.1", 0);
        ASSERT_TRUE(d.has_value());
        port = d->port();
    }
    auto bas = Saat::now();
    auto y = httpGonder(istekYap("http://127.0.0.1:" + std::to_string(port) + "/", 20s));
    ASSERT_FALSE(y.has_value());
    EXPECT_TRUE(iceriyor(y.error().metin, "bağlantı kurulamadı")) << y.error().metin;
    // Far below the 20 seconds allowed: a refused connection must be reported as such, not waited
    // out.
    EXPECT_LT(gecen(bas), 3s);

    // In order: empty, a scheme that is not supported, no scheme at all, and no host.
    for (const char* bozuk : {"", "ftp://127.0.0.1/", "127.0.0.1:80/yol", "http://"}) {
        auto b = httpGonder(istekYap(bozuk));
        ASSERT_FALSE(b.has_value()) << bozuk;
        EXPECT_TRUE(iceriyor(b.error().metin, "geçersiz adres")) << b.error().metin;
    }
}

TEST(http, AliciIptalEderse) {
    TestHttpSunucu sunucu;
    sunucu.rota("/buyuk", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", std::to_string(50 << 20)}});
        y.desenYaz(50 << 20);
    });
    // The body receiver stops after its first chunk.
    int parca = 0;
    auto bas = Saat::now();
    auto y = httpGonder(istekYap(sunucu.adres("/buyuk")), {}, [&](const char*, size_t) {
        ++parca;
        // False cancels the transfer. The count of 1 below shows that the receiver is not called
        // again after that.
        return false;
    });
    ASSERT_FALSE(y.has_value());
    EXPECT_EQ(y.error().metin, "iptal edildi");
    EXPECT_EQ(parca, 1);
    EXPECT_LT(gecen(bas), 5s);

    // The head receiver stops before any body.
    parca = 0;
    // False for status 200 cancels at the head, so the body receiver must never run.
    y = httpGonder(
        istekYap(sunucu.adres("/buyuk")), [](const HttpYanit& b) { return b.durum != 200; },
        [&](const char*, size_t) {
            ++parca;
            return true;
        });
    ASSERT_FALSE(y.has_value());
    EXPECT_EQ(y.error().metin, "iptal edildi");
    EXPECT_EQ(parca, 0);
}

TEST(http, YaridaKesilenYanitHatadir) {
    TestHttpSunucu sunucu;
    sunucu.rota("/kisa", [](const TestIstek&, TestYanit& y) {
        // 1000 bytes are promised and 400 sent. The shortfall must make the call fail, not return
        // a short body as if it were complete.
        y.basla(200, {{"Content-Length", "1000"}});
        y.yaz(std::string(400, 'k'));
        y.bekle(100ms);
        y.kes();
    });
    sunucu.rota("/bos", [](const TestIstek&, TestYanit&) {});  // closes without a byte
    for (const char* yol : {"/kisa", "/bos"}) {
        SCOPED_TRACE(yol);
        auto y = httpGonder(istekYap(sunucu.adres(yol)));
        ASSERT_FALSE(y.has_value()) << "durum " << y->durum << " govde " << y->govde.size();
        // The cut must be recognised from the closed connection, not by waiting until the time
        // limit runs out.
        EXPECT_FALSE(iceriyor(y.error().metin, "zaman aşımı")) << y.error().metin;
    }
}
