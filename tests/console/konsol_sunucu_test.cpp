// The console over real HTTP on loopback: routes, token, Host, bodies, names, the sign-in
// gate, completion, the head deadline and stopping.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/dosya.hpp"
#include "core/http.hpp"
#include "core/urun.hpp"
#include "konsol_ortami.hpp"
#include "resources/gomulu.hpp"

namespace {

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;

// Refusals are compared with this whole string, so a new header, another header order or a changed
// text breaks the tests that use it. The length counts the closing newline: 38 bytes of JSON and
// "\n" make 39. The type says text/plain although the body is JSON.
const std::string yetkisizHam =
    "HTTP/1.1 403 Forbidden\r\n"
    "Cache-Control: no-store\r\n"
    "X-Frame-Options: DENY\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Content-Length: 39\r\n"
    "\r\n"
    "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n";

class KonsolSunucuTest : public KonsolOrtami {
protected:
    // Each header in ek must bring its own "\r\n", since the last "\r\n" here is the blank line
    // that ends the head. A header given without it would swallow that ending and leave the
    // request unfinished.
    std::string get(const std::string& yol, const std::string& ek = "") {
        return "GET " + yol + " HTTP/1.1\r\nHost: " + host() + "\r\n" + ek + "\r\n";
    }
};

// An unknown path gives the page instead of a 404, and a wrong token on a GET changes nothing. The
// path picks the KIP written into the script: "/servis" and what lies below it give "servis", the
// other paths here "kurulum".
TEST_F(KonsolSunucuTest, SayfaHerYoldaVeIkon) {
    struct Durum {
        std::string yol;
        std::string ek;
        std::string kip;
    };
    const Durum durumlar[] = {
        {"/", "", "kurulum"},
        {"/baska/yol?x=1", "X-Jeton: yanlis\r\n", "kurulum"},
        {"/servis", "", "servis"},
        {"/servis/x", "", "servis"},
    };
    for (const auto& d : durumlar) {
        auto y = ham(get(d.yol, d.ek));
        EXPECT_EQ(y.durum, 200) << d.yol;
        EXPECT_EQ(y.baslik("content-type"), "text/html; charset=utf-8");
        EXPECT_EQ(y.baslik("content-security-policy"), "default-src 'self' 'unsafe-inline'; img-src 'self' data:");
        EXPECT_EQ(y.baslik("cache-control"), "no-store");
        EXPECT_EQ(y.baslik("x-frame-options"), "DENY");
        // The page anyone may fetch carries no token: it reads it from its address's fragment.
        EXPECT_EQ(y.govde.find(jeton), std::string::npos) << d.yol;
        EXPECT_NE(y.govde.find("const JETON = location.hash.slice(1);"), std::string::npos);
        EXPECT_NE(y.govde.find("const KIP = \"" + d.kip + "\";"), std::string::npos) << d.yol;
        // sablonDoldur leaves a name it doesn't know as it stands, so a placeholder that the
        // server forgot to fill would show up in the page as literal braces.
        for (auto yer : {"{{JETON}}", "{{KIP}}", "{{URUN}}", "{{SURUM}}", "{{RENK}}", "{{ACIKLAMA}}", "{{URUN_KOD}}"})
            EXPECT_EQ(y.govde.find(yer), std::string::npos) << yer;
        EXPECT_NE(y.govde.find(urun().Ad + " · Kurulum ve Servis"), std::string::npos);
        EXPECT_NE(y.govde.find("--ana: " + urun().Renk + ";"), std::string::npos);
    }

    auto ikon = ham(get("/ikon.png"));
    EXPECT_EQ(ikon.durum, 200);
    EXPECT_EQ(ikon.baslik("content-type"), "image/png");
    EXPECT_EQ(ikon.baslik("cache-control"), "no-store");
    EXPECT_EQ(ikon.baslik("x-frame-options"), "DENY");
    // Both sides come from the same embedded data, so this equality would also hold for a wrong or
    // empty file. The PNG signature in the next check is what ties it to a real image.
    EXPECT_EQ(ikon.govde, std::string(konsolIkonu()));
    EXPECT_EQ(ikon.govde.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(KonsolSunucuTest, YetkisizYanitBaytBayt) {
    auto y = ham("POST /bilgi HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(y.ham, yetkisizHam);
    // The page reads it as JSON like any other answer.
    EXPECT_EQ(jsonCoz(y.govde), json({{"ok", false}, {"mesaj", "Yetkisiz istek."}}));
}

TEST_F(KonsolSunucuTest, JetonVeYontem) {
    std::string yanlis = jeton;
    // Changes the last character and nothing else, to another value whatever it was: "...A"
    // becomes "...B", the rest end in "A". The length stays right, so a comparison that stops
    // early or looks at a prefix would be caught.
    yanlis.back() = yanlis.back() == 'A' ? 'B' : 'A';
    struct Durum {
        std::string yontem;
        // nullopt sends no X-Jeton line at all, while an empty string sends the header with an
        // empty value. Both must be refused.
        std::optional<std::string> jeton;
        int durum;
    };
    // The token has 24 characters, so substr(0, 23) is one short and jeton + "x" one too long. A
    // token that happens to hold no capital letter equals its own lower-case form; that row then
    // uses jeton + "Z" so that it is still wrong. The last five rows carry the right token and
    // fail on the method, which is case-sensitive: "post" is not "POST".
    const Durum durumlar[] = {
        {"POST", jeton, 200},
        {"POST", std::nullopt, 403},
        {"POST", std::string(), 403},
        {"POST", yanlis, 403},
        {"POST", jeton.substr(0, 23), 403},
        {"POST", jeton + "x", 403},
        {"POST", kucukHarf(jeton) == jeton ? jeton + "Z" : kucukHarf(jeton), 403},
        {"PUT", jeton, 403},
        {"DELETE", jeton, 403},
        {"OPTIONS", jeton, 403},
        {"post", jeton, 403},
        {"get", jeton, 403},
    };
    for (const auto& d : durumlar) {
        std::string istek = d.yontem + " /deneme-yanki HTTP/1.1\r\nHost: " + host() + "\r\n";
        if (d.jeton) istek += "X-Jeton: " + *d.jeton + "\r\n";
        istek += "Content-Length: 2\r\n\r\n{}";
        auto y = ham(istek);
        EXPECT_EQ(y.durum, d.durum) << d.yontem << " " << d.jeton.value_or("(none)");
        // The refusal is the same to the byte for a bad token and for a bad method, so the caller
        // can't tell from it which check failed.
        if (d.durum == 403) EXPECT_EQ(y.ham, yetkisizHam) << d.yontem;
    }

    // HEAD gets the refusal's head without its body, so the connection goes on cleanly.
    HamIstemci c(port);
    // Both requests go out in one write. Had the server sent the 39 body bytes after the HEAD
    // answer, they would stand in front of the icon's status line and spoil the second read.
    c.gonder("HEAD / HTTP/1.1\r\nHost: " + host() + "\r\nX-Jeton: " + jeton + "\r\n\r\n" + get("/ikon.png"));
    auto bas = c.yanit(true);
    ASSERT_TRUE(bas);
    EXPECT_EQ(bas->durum, 403);
    EXPECT_EQ(bas->baslik("content-length"), "39");
    // The +4 keeps the "\r\n\r\n" itself, so the expected text is the full head with its blank
    // line and nothing after it.
    EXPECT_EQ(bas->ham, yetkisizHam.substr(0, yetkisizHam.find("\r\n\r\n") + 4));
    auto sonraki = c.yanit();
    ASSERT_TRUE(sonraki);
    EXPECT_EQ(sonraki->baslik("content-type"), "image/png");
}

TEST_F(KonsolSunucuTest, YalnizcaKendiAdresi) {
    std::string p = std::to_string(port);
    struct Durum {
        std::string host;
        bool kabul;
    };
    const Durum durumlar[] = {
        {"127.0.0.1:" + p, true},
        {"localhost:" + p, true},
        {"LocalHost:" + p, true},
        {"127.0.0.1", false},
        {"localhost", false},
        {"127.0.0.1:" + std::to_string(port + 1), false},
        {"127.0.0.1:0" + p, false},
        {"saldirgan.example:" + p, false},
        {"localhost.saldirgan.example:" + p, false},
        {"127.0.0.1.nip.example:" + p, false},
        {"[::1]:" + p, false},
        {"", false},
    };
    for (const auto& d : durumlar) {
        // A foreign name gets neither the page nor an operation.
        auto sayfa = ham("GET / HTTP/1.1\r\nHost: " + d.host + "\r\n\r\n");
        // The token is right in every row, which leaves the Host as the sole reason for a refusal.
        auto cagri = ham("POST /deneme-yanki HTTP/1.1\r\nHost: " + d.host + "\r\nX-Jeton: " + jeton +
                         "\r\nContent-Length: 0\r\n\r\n");
        if (d.kabul) {
            EXPECT_EQ(sayfa.durum, 200) << d.host;
            EXPECT_EQ(cagri.durum, 200) << d.host;
        } else {
            EXPECT_EQ(sayfa.ham, yetkisizHam) << d.host;
            EXPECT_EQ(cagri.ham, yetkisizHam) << d.host;
        }
    }
    // An absolute target names the host itself.
    EXPECT_EQ(ham("GET http://saldirgan.example:" + p + "/ HTTP/1.1\r\nHost: " + host() + "\r\n\r\n").ham, yetkisizHam);
    // The reverse of the case above: the target is ours and the Host header is not. The target
    // decides in both, as HTTP/1.1 lays down for the absolute form.
    EXPECT_EQ(ham("GET http://localhost:" + p + "/ikon.png HTTP/1.1\r\nHost: x\r\n\r\n").baslik("content-type"),
              "image/png");
    // HTTP/1.0 may leave the Host out: then it is not our address.
    auto eski = ham("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(eski.durum, 403);
    EXPECT_EQ(eski.govde, "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n");
    // HTTP/1.1 must name exactly one.
    EXPECT_EQ(ham("GET / HTTP/1.1\r\n\r\n").durum, 400);
    // Two Host lines are an error even when they agree, and the answer is 400 for a malformed
    // request, not the 403 given for a foreign address.
    EXPECT_EQ(ham("GET / HTTP/1.1\r\nHost: " + host() + "\r\nHost: " + host() + "\r\n\r\n").durum, 400);
}

TEST_F(KonsolSunucuTest, GovdeyiAlanlaraCevirme) {
    // 1536 * 1024 is 1.5 MiB, which is past the 1 MiB body limit with enough to spare that the few
    // bytes of JSON around it don't matter.
    const std::string buyukMetin(1536 * 1024, 'x');
    struct Durum {
        std::string ad;
        std::string govde;
        std::optional<json> alanlar;  // nullopt: refused with 400, nothing runs
    };
    // Blank bodies count as an empty object; any other value that isn't an object is refused.
    // Reading stops at the end of the first object, so what follows it is ignored. The last two
    // rows show the limit from both sides: a 1.5 MiB text is cut before its closing brace and
    // fails, while {"a":1} followed by 1.5 MiB of spaces is complete before the cut and passes.
    const Durum durumlar[] = {
        {"boş", "", json::object()},
        {"yalnız boşluk", " \r\n", json::object()},
        {"null", "null", std::nullopt},
        {"boş liste", "[]", std::nullopt},
        {"liste", R"([{"a":1}])", std::nullopt},
        {"metin", R"("a")", std::nullopt},
        {"sayı", "42", std::nullopt},
        {"yarım", R"({"a":1,"b":)", std::nullopt},
        {"bozuk", "{a:1}", std::nullopt},
        {"nesne", R"({"a":1,"b":"x","c":true,"d":null,"e":[1]})",
         json{{"a", 1}, {"b", "x"}, {"c", true}, {"d", nullptr}, {"e", {1}}}},
        {"önde boşluk", " \r\n\t{\"a\":true}", json{{"a", true}}},
        {"ardından çöp", R"({"a":1} çöp {"b":2})", json{{"a", 1}}},
        {"1 MiB'ı aşan nesne", R"({"a":")" + buyukMetin + R"("})", std::nullopt},
        {"sınırdan önce biten nesne", R"({"a":1})" + std::string(1536 * 1024, ' '), json{{"a", 1}}},
    };
    for (const auto& d : durumlar) {
        auto y = ham(konsolIstegi(port, jeton, "/deneme-yanki", d.govde));
        auto j = jsonCoz(y.govde).value_or(json());
        if (d.alanlar) {
            EXPECT_EQ(y.durum, 200) << d.ad;
            EXPECT_EQ(j.value("alanlar", json()), *d.alanlar) << d.ad;
        } else {
            EXPECT_EQ(y.durum, 400) << d.ad;
            EXPECT_EQ(y.baslik("content-type"), "application/json; charset=utf-8") << d.ad;
            EXPECT_EQ(j, json({{"ok", false}, {"mesaj", "İstek gövdesi geçerli bir JSON nesnesi değil."}})) << d.ad;
        }
    }
    // Numbers stay numbers: "acik": 1 is not the boolean true.
    servisDonemi(true);
    // The kiosk operation needs an open service period, hence the call above; without it the
    // answer would be the gate's refusal and say nothing about how the 1 was read.
    EXPECT_EQ(islem("/kiosk", R"({"acik":1})")["mesaj"], "Kasa kipi (kiosk) kapatıldı.");
    // A cut-off body runs nothing: kiosk stays on.
    EXPECT_EQ(islem("/kiosk", R"({"acik":true})")["mesaj"], "Kasa kipi (kiosk) açıldı.");
    EXPECT_EQ(ham(konsolIstegi(port, jeton, "/kiosk", R"({"acik":tr)")).durum, 400);
    EXPECT_TRUE(durumOku().Kiosk);
}

// The body is three times the limit and the connection is used again. The server has to take the
// unread rest off the socket before the next request, or the leftover "y" bytes would be read as a
// request line.
TEST_F(KonsolSunucuTest, BuyukGovdedenSonraBaglantiSurer) {
    HamIstemci c(port);
    std::string govde = R"({"a":")" + std::string(3 << 20, 'y') + R"("})";
    ASSERT_TRUE(c.gonder(konsolIstegi(port, jeton, "/deneme-yanki", govde)));
    auto y = c.yanit();
    ASSERT_TRUE(y);
    EXPECT_EQ(y->durum, 400);
    ASSERT_TRUE(c.gonder(konsolIstegi(port, jeton, "/deneme-yanki", R"({"b":2})")));
    auto y2 = c.yanit();
    ASSERT_TRUE(y2);
    EXPECT_EQ(jsonCoz(y2->govde).value_or(json())["alanlar"], json({{"b", 2}}));
}

TEST_F(KonsolSunucuTest, ParcaliGovdeVeDevamBeklentisi) {
    HamIstemci c(port);
    std::string bas = "POST /deneme-yanki HTTP/1.1\r\nHost: " + host() + "\r\nX-Jeton: " + jeton + "\r\n";
    // The chunks are 5, 3 and 1 bytes long, {"a": then "b" then }, and join to {"a":"b"}. The
    // first size carries an extension and the last chunk is followed by a trailer; both must be
    // consumed, since the next request travels on the same connection.
    ASSERT_TRUE(c.gonder(
        bas + "Transfer-Encoding: chunked\r\n\r\n5;uzanti=1\r\n{\"a\":\r\n3\r\n\"b\"\r\n1\r\n}\r\n0\r\nIz: x\r\n\r\n"));
    auto y = c.yanit();
    ASSERT_TRUE(y);
    EXPECT_EQ(jsonCoz(y->govde).value_or(json())["alanlar"], json({{"a", "b"}}));

    // A client that waits for "100 Continue" gets it before the answer.
    ASSERT_TRUE(c.gonder(bas + "Expect: 100-continue\r\nContent-Length: 7\r\n\r\n"));
    // The body hasn't been sent yet, so this read can succeed only if the server answers on the
    // strength of the head. The 7 announced bytes, {"c":3}, follow afterwards.
    auto devam = c.yanit();
    ASSERT_TRUE(devam);
    EXPECT_EQ(devam->ham, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(c.gonder(R"({"c":3})"));
    auto y2 = c.yanit();
    ASSERT_TRUE(y2);
    EXPECT_EQ(jsonCoz(y2->govde).value_or(json())["alanlar"], json({{"c", 3}}));
}

TEST_F(KonsolSunucuTest, ArdArdaIsteklerSirasiyla) {
    HamIstemci c(port);
    std::string hepsi;
    // Each body carries its own number, so an answer that is lost, repeated or out of turn shows
    // as a wrong i. The icon at the end differs in type and checks the change from POST to GET
    // within one buffer.
    for (int i = 0; i < 5; ++i) hepsi += konsolIstegi(port, jeton, "/deneme-yanki", json{{"i", i}}.dump());
    hepsi += get("/ikon.png");
    ASSERT_TRUE(c.gonder(hepsi));
    for (int i = 0; i < 5; ++i) {
        auto y = c.yanit();
        ASSERT_TRUE(y) << i;
        EXPECT_EQ(jsonCoz(y->govde).value_or(json())["alanlar"]["i"], i);
    }
    auto ikon = c.yanit();
    ASSERT_TRUE(ikon);
    EXPECT_EQ(ikon->baslik("content-type"), "image/png");
}

TEST_F(KonsolSunucuTest, CevapSiraliVeHtmlIcinGuvenli) {
    auto y = ham(konsolIstegi(port, jeton, "/deneme-yanki",
                              json{{"z", "</script><b>&amp;"}, {"a", "satır\u2028ayırıcı\u2029"}, {"m", "ü"}}.dump()));
    EXPECT_EQ(y.baslik("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(y.govde,
              "{\"alanlar\":{\"a\":\"satır\\u2028ayırıcı\\u2029\",\"m\":\"ü\","
              "\"z\":\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\"},\"ok\":true}\n");
    // A text that is not valid UTF-8 (a log, a file name) is answered, not dropped.
    auto b = ham(konsolIstegi(port, jeton, "/deneme-metin", "{}"));
    EXPECT_EQ(b.durum, 200);
    // The invalid byte comes back as U+FFFD, the bytes EF BF BD. The literal is split because a
    // hex escape takes every hex digit that follows: "\xBDb" would be read as one oversized
    // character.
    EXPECT_NE(b.govde.find("\"bozuk\":\"a\xEF\xBF\xBD"
                           "b\""),
              std::string::npos)
        << b.govde;
}

TEST_F(KonsolSunucuTest, IslemAdiKurali) {
    const json bilinmeyen{{"ok", false}, {"mesaj", "Bilinmeyen işlem."}};
    struct Durum {
        std::string yol;
        bool calisir;
    };
    // Slashes at either end are dropped, the query is cut off and %2D is decoded to "-" before the
    // name is looked up. Case counts, and a slash inside the name makes it another one. "/" and
    // "//" leave an empty name, which is unknown like the rest.
    const Durum durumlar[] = {
        {"/deneme-yanki", true},
        {"/deneme-yanki/", true},
        {"//deneme-yanki//", true},
        {"/deneme-yanki?x=1", true},
        {"/deneme%2Dyanki", true},
        {"/Deneme-yanki", false},
        {"/DENEME-YANKI", false},
        {"/", false},
        {"//", false},
        {"/deneme-yanki/x", false},
        {"/deneme-yanki.", false},
        {"/x/deneme-yanki", false},
    };
    for (const auto& d : durumlar) {
        auto y = islem(d.yol, "{}");
        if (d.calisir)
            EXPECT_EQ(y, json({{"ok", true}, {"alanlar", json::object()}})) << d.yol;
        else
            EXPECT_EQ(y, bilinmeyen) << d.yol;
    }
    auto g = islem("//bilgi//");
    EXPECT_EQ(g["ok"], true);
    EXPECT_EQ(g["urun"], urun().Ad);
    EXPECT_EQ(islem("/Bilgi"), bilinmeyen);
}

TEST_F(KonsolSunucuTest, ServisGirisiKapisi) {
    // The gate answers before the handler runs: the counter stays at 0 and the kiosk state stays
    // unset. One body serves the four real operations, since none of them gets as far as reading
    // it.
    const json kapali{{"ok", false}, {"mesaj", "Bu işlem için servis girişi gerekli."}};
    EXPECT_EQ(islem("/deneme-korumali"), kapali);
    for (auto ad : {"/kiosk", "/gunlukler", "/veri-aktar", "/vt-denetle"})
        EXPECT_EQ(islem(ad, R"({"acik":true,"yol":"x"})"), kapali) << ad;
    EXPECT_EQ(korumaliCalisma, 0);
    EXPECT_FALSE(durumOku().Kiosk.has_value());  // the refused kiosk changed nothing

    servisDonemi(true);
    EXPECT_EQ(islem("/deneme-korumali"), json({{"ok", true}}));
    EXPECT_EQ(korumaliCalisma, 1);

    // One second in the past closes the period again.
    durumDegistir([](Durum& d) { d.ServisBitis = rfc3339(std::chrono::system_clock::now() - 1s); });
    // The period is judged anew on each call from the stored end time, so moving ServisBitis into
    // the past is enough and the console needs no restart. The counter staying at 1 shows the
    // handler wasn't reached.
    EXPECT_EQ(islem("/deneme-korumali"), kapali);
    EXPECT_EQ(korumaliCalisma, 1);
}

TEST_F(KonsolSunucuTest, BaslatBirKezKapatir) {
    // Local product without the company setup: refused, and the console stays open.
    EXPECT_EQ(islem("/baslat"), json({{"ok", false}, {"mesaj", "Kurulum tamamlanmadı."}}));
    // A refusal must not close this signal, because the setup could then not be finished and tried
    // again.
    EXPECT_FALSE(konsol->hazir().kapaliMi());

    // dosyaYaz gives back an error or nothing, so ASSERT_FALSE means that it worked. The presence
    // of this file is what turns the refusal above into a success.
    ASSERT_FALSE(dosyaYaz(configDosyasi(), "<?php return [];"));
    std::vector<std::thread> isler;
    std::atomic<int> tamam{0};
    // Eight calls race to finish the console. Each must get {"ok":true}, not just the one that
    // closes the signal first, and closing it again must do no harm, as the later ninth call shows
    // once more.
    for (int i = 0; i < 8; ++i)
        isler.emplace_back([&] {
            if (islem("/baslat") == json({{"ok", true}})) ++tamam;
        });
    for (auto& t : isler) t.join();
    EXPECT_EQ(tamam, 8);
    EXPECT_TRUE(konsol->hazir().kapaliMi());
    EXPECT_EQ(islem("/baslat"), json({{"ok", true}}));
}

TEST_F(KonsolSunucuTest, BulutUrunuKurulumsuzBaslar) {
    const char* eski = urunKodu;
    urunKodu = "ravik";
    auto y = islem("/baslat");
    // urunKodu is global and the server reads it while it handles the call. It is put back after
    // the answer has come and before the checks, so a failing check can't leave the other product
    // set for later tests.
    urunKodu = eski;
    EXPECT_EQ(y, json({{"ok", true}}));
    EXPECT_TRUE(konsol->hazir().kapaliMi());
}

// Short enough to let each deadline pass within a test, yet different for head and body. The
// checks allow for timer slack: 350 ms for the 400 ms head and 550 ms for the 600 ms body. The
// connection cap keeps its default.
KonsolSinirlari kisaSinirlar() {
    KonsolSinirlari s;
    s.basSuresi = 400ms;
    s.govdeSuresi = 600ms;
    s.yazmaSuresi = 600ms;
    return s;
}

TEST_F(KonsolSunucuTest, BasGovdeVeYanitSureleri) {
    ac("kurulum", kisaSinirlar());

    // A head that trickles in is cut when its time is up, with no answer.
    {
        HamIstemci c(port);
        auto basla = Saat::now();
        std::atomic<bool> dur{false};
        std::thread damla([&] {
            std::string bas = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Dolgu: ";
            // One byte every 20 ms, and once the prepared text is used up an endless X-Dolgu
            // value, so the head never ends. 200 rounds last about 4 s, longer than the 3 s wait
            // below. A deadline that began again with each byte would let the connection live on
            // and fail the test.
            for (size_t i = 0; !dur && i < 200; ++i) {
                if (!c.gonder(std::string(1, i < bas.size() ? bas[i] : 'a'))) break;
                std::this_thread::sleep_for(20ms);
            }
        });
        EXPECT_TRUE(c.kapanir(3s));
        auto gecen = Saat::now() - basla;
        dur = true;
        damla.join();
        EXPECT_GE(gecen, 350ms);
        EXPECT_LT(gecen, 2s);
        EXPECT_EQ(c.okunan(), "");
    }
    // A body within its own time after the head is served; each request on a kept connection
    // gets its head time from the end of the last answer.
    {
        HamIstemci c(port);
        std::string istek = konsolIstegi(port, jeton, "/deneme-yanki", R"({"a":1})");
        // The cut falls just after the blank line, so the head is complete and the 300 ms pause
        // counts against the body's 600 ms.
        size_t bolum = istek.find("\r\n\r\n") + 4;
        ASSERT_TRUE(c.gonder(istek.substr(0, bolum)));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(c.gonder(istek.substr(bolum)));
        auto y = c.yanit();
        ASSERT_TRUE(y);
        EXPECT_EQ(jsonCoz(y->govde).value_or(json())["alanlar"], json({{"a", 1}}));

        // By now 300 + 250 ms have passed since the connection opened, more than the 400 ms head
        // time. The icon is still served, so the clock must have started again after the last
        // answer.
        std::this_thread::sleep_for(250ms);
        ASSERT_TRUE(c.gonder(get("/ikon.png")));
        ASSERT_TRUE(c.yanit());
        auto bos = Saat::now();
        EXPECT_TRUE(c.kapanir(3s));
        EXPECT_GE(Saat::now() - bos, 300ms);
    }
    // A body that never comes whole: refused after its time and the connection closed; the
    // operation never runs.
    {
        HamIstemci c(port);
        auto basla = Saat::now();
        // The cut at 200 bytes has to fall inside the 100 spaces of the body. If the helper's head
        // grew beyond that, this would become an unfinished head, which is closed without an
        // answer, and the check for 400 would fail.
        ASSERT_TRUE(c.gonder(konsolIstegi(port, jeton, "/deneme-korumali", std::string(100, ' ')).substr(0, 200)));
        EXPECT_TRUE(c.kapanir(3s));
        auto gecen = Saat::now() - basla;
        EXPECT_GE(gecen, 550ms);
        EXPECT_LT(gecen, 2s);
        EXPECT_EQ(c.okunan().rfind("HTTP/1.1 400 ", 0), 0u) << c.okunan().substr(0, 40);
        EXPECT_EQ(korumaliCalisma, 0);
    }
    // A client that sends requests and never reads the answers is cut once an answer has
    // waited its time on a full socket.
    {
        HamIstemci c(port);
        std::string hepsi;
        for (int i = 0; i < 1500; ++i) hepsi += get("/");
        ASSERT_TRUE(c.gonder(hepsi));
        // Waits up to half a second for the console to count the connection. Without it the next
        // loop could see 0 before the connection was taken up, and pass without testing anything.
        for (int i = 0; i < 50 && konsol->acikBaglanti() == 0; ++i) std::this_thread::sleep_for(10ms);
        auto basla = Saat::now();
        while (konsol->acikBaglanti() > 0 && Saat::now() - basla < 5s) std::this_thread::sleep_for(20ms);
        EXPECT_EQ(konsol->acikBaglanti(), 0u);
        EXPECT_LT(Saat::now() - basla, 3s);
    }
    // An operation that takes longer than the answer's time keeps its wait.
    {
        // The handler waits on this signal through a global pointer. It is released after 900 ms,
        // past the 600 ms write time, which must count the sending and not the work before it. The
        // pointer is cleared before birak goes out of scope, or a later call would wait on a
        // destroyed object.
        Sinyal birak;
        bekleyenIslemSinyali = &birak;
        std::thread t([&] {
            std::this_thread::sleep_for(900ms);
            birak.kapat();
        });
        auto y = islem("/deneme-bekle");
        t.join();
        bekleyenIslemSinyali = nullptr;
        EXPECT_EQ(y, json({{"ok", true}}));
    }
}

TEST_F(KonsolSunucuTest, BaglantiSiniri) {
    KonsolSinirlari sinir;
    sinir.enFazlaBaglanti = 4;
    ac("kurulum", sinir);

    // Clients that hold their places without sending or reading give them up to newer ones:
    // legitimate calls are answered at once, and the console's connections stay at the cap.
    std::vector<std::unique_ptr<HamIstemci>> tutanlar;
    // Even clients stay silent and odd ones send half a head. The inner loop lets the console take
    // each one in before the next comes: for i = 1 it waits for 2 open connections, from i = 3 on
    // for 4, the cap.
    for (int i = 0; i < 12; ++i) {
        tutanlar.push_back(std::make_unique<HamIstemci>(port));
        if (i % 2) tutanlar.back()->gonder("GET / HTTP/1.1\r\nHost: ");
        for (int k = 0; k < 100 && konsol->acikBaglanti() < std::min(i + 1, 4); ++k) std::this_thread::sleep_for(5ms);
    }
    EXPECT_LE(konsol->acikBaglanti(), 4u);
    for (int i = 0; i < 5; ++i) {
        auto basla = Saat::now();
        EXPECT_EQ(islem("/deneme-yanki", R"({"i":1})")["alanlar"], json({{"i", 1}}));
        // One second is far below the default head time of 10 s, so a quick answer means that a
        // holder was pushed out and not that it ran out of time.
        EXPECT_LT(Saat::now() - basla, 1s);
    }
    EXPECT_LE(konsol->acikBaglanti(), 4u);
    tutanlar.clear();

    // When every place runs an operation, a new connection is closed at once.
    Sinyal birak;
    bekleyenIslemSinyali = &birak;
    std::vector<std::unique_ptr<HamIstemci>> islemde;
    for (int i = 0; i < 4; ++i) {
        islemde.push_back(std::make_unique<HamIstemci>(port));
        islemde.back()->gonder(konsolIstegi(port, jeton, "/deneme-bekle", "{}"));
    }
    // Every one inside its handler (a fixed pause is not enough on a loaded machine: one still
    // reading its request may give its place to the next connection).
    for (int k = 0; k < 1000 && bekleyenIslemSayisi < 4; ++k) std::this_thread::sleep_for(5ms);
    // The next check depends on this: a place whose request is still being read can be given away,
    // one with a running operation can't.
    EXPECT_EQ(bekleyenIslemSayisi, 4);
    HamIstemci fazla(port);
    fazla.gonder(get("/ikon.png"));
    auto basla = Saat::now();
    EXPECT_TRUE(fazla.kapanir(2s));
    EXPECT_LT(Saat::now() - basla, 500ms);
    EXPECT_EQ(fazla.okunan(), "");
    // Released before the answers are read, since no handler ends without it. Reading all four
    // answers shows that the handlers are through with birak before the pointer is cleared and the
    // object destroyed.
    birak.kapat();
    for (auto& c : islemde) EXPECT_TRUE(c->yanit());
    bekleyenIslemSinyali = nullptr;
    EXPECT_EQ(islem("/deneme-yanki", "{}")["ok"], true);
}

// A client that sends its request slowly keeps its place while connections that send part of a
// head and then nothing flood every other one; those give up theirs, the one idle longest first.
// Pipelined requests are answered in order, the answers leaving together.
TEST_F(KonsolSunucuTest, IlerleyenBaglantiYeriniKorur) {
    KonsolSinirlari sinir;
    sinir.enFazlaBaglanti = 4;
    ac("kurulum", sinir);
    const std::string istek = konsolIstegi(port, jeton, "/deneme-yanki", R"({"i":2})");
    HamIstemci yavas(port);
    // Its first piece alone would look like a flood's: the flood starts once two have come, each
    // read on its own (apart enough for a loaded machine's task to take the first before the next).
    ASSERT_TRUE(yavas.gonder(istek.substr(0, 10)));
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(yavas.gonder(istek.substr(10, 10)));
    std::this_thread::sleep_for(150ms);
    // Bytes of the request already sent, the two pieces of 10 above.
    size_t giden = 20;
    std::vector<std::unique_ptr<HamIstemci>> sel;
    for (int i = 0; i < 45; ++i) {
        sel.push_back(std::make_unique<HamIstemci>(port));
        sel.back()->gonder("POST /deneme-yanki HTTP/1.1\r\nHost: ");
        std::this_thread::sleep_for(10ms);
        // Every third round sends 8 more bytes. The margin of 10 leaves at least 3 bytes unsent,
        // so the request can't be complete before the flood is over and the last send is never
        // empty.
        if (i % 3 == 2 && giden + 10 < istek.size()) {
            ASSERT_TRUE(yavas.gonder(istek.substr(giden, 8)));
            giden += 8;
        }
    }
    ASSERT_TRUE(yavas.gonder(istek.substr(giden)));
    auto y = yavas.yanit();
    ASSERT_TRUE(y) << "cut while it was sending";
    EXPECT_NE(y->govde.find(R"("i":2)"), std::string::npos) << y->govde;
    EXPECT_TRUE(sel.front()->kapanir(1s)) << "the oldest idle one gave its place";
    // Here a wait that runs out is the good result: the connection is still open after 100 ms.
    // With a cap of 4, both this and the check before it would fail if the newest were dropped
    // first.
    EXPECT_FALSE(sel.back()->kapanir(100ms)) << "the newest still holds one";

    std::string uc;
    for (int i = 0; i < 3; ++i) uc += konsolIstegi(port, jeton, "/deneme-yanki", "{\"i\":" + std::to_string(i) + "}");
    HamIstemci art(port);
    ASSERT_TRUE(art.gonder(uc));
    for (int i = 0; i < 3; ++i) {
        auto a = art.yanit();
        ASSERT_TRUE(a) << i;
        EXPECT_NE(a->govde.find("\"i\":" + std::to_string(i)), std::string::npos) << a->govde;
    }
}

TEST_F(KonsolSunucuTest, VarsayilanBasSuresiOnSaniye) {
    HamIstemci c(port);
    auto basla = Saat::now();
    std::atomic<bool> dur{false};
    std::thread damla([&] {
        std::string bas = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Dolgu: ";
        // No upper count here, unlike the short test: the loop ends when sending fails or dur is
        // set. That is why dur is set before join(), which could otherwise wait forever if the
        // console never cut the connection.
        for (size_t i = 0; !dur; ++i) {
            if (!c.gonder(std::string(1, i < bas.size() ? bas[i] : 'a'))) break;
            std::this_thread::sleep_for(100ms);
        }
    });
    // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable, and
    // that ends the whole program. The 15 s leave room above the 10 s deadline under test.
    EXPECT_TRUE(c.kapanir(15s));
    auto gecen = Saat::now() - basla;
    dur = true;
    damla.join();
    EXPECT_GE(gecen, 9800ms);
    EXPECT_LT(gecen, 12s);
}

TEST_F(KonsolSunucuTest, DurdurmaHerBaglantiyiHemenKeser) {
    Sinyal birak;
    bekleyenIslemSinyali = &birak;

    // Five connections, each in another state: nothing sent, half a head, half a body, inside an
    // operation, and idle after an answer. The last one's answer is read first so that it really
    // is between two requests when the stop comes.
    HamIstemci bosta(port);
    HamIstemci yarimBas(port);
    yarimBas.gonder("GET / HTTP/1.1\r\nHost: ");
    HamIstemci yarimGovde(port);
    yarimGovde.gonder(konsolIstegi(port, jeton, "/deneme-yanki", std::string(100, ' ')).substr(0, 200));
    HamIstemci islemde(port);
    islemde.gonder(konsolIstegi(port, jeton, "/deneme-bekle", "{}"));
    HamIstemci tutulan(port);
    tutulan.gonder(get("/ikon.png"));
    ASSERT_TRUE(tutulan.yanit());
    for (int i = 0; i < 100 && konsol->acikBaglanti() < 5; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(konsol->acikBaglanti(), 5u);

    auto basla = Saat::now();
    konsol->durdur();
    EXPECT_LT(Saat::now() - basla, 500ms);  // the running operation is not waited for
    for (auto* c : {&bosta, &yarimBas, &yarimGovde, &islemde, &tutulan}) EXPECT_TRUE(c->kapanir(1s));
    EXPECT_LT(Saat::now() - basla, 1500ms);
    // The listening socket must be gone as well, not just the open connections.
    EXPECT_FALSE(baglan("127.0.0.1", port, 500ms));

    // The held operation ends later; its answer goes nowhere.
    birak.kapat();
    // durdur() came back while the handler was still waiting on birak. The count reaching 0 shows
    // that it has finished, so the pointer can be cleared and birak destroyed at the end of the
    // test.
    for (int i = 0; i < 200 && konsol->acikBaglanti() > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(konsol->acikBaglanti(), 0u);
    bekleyenIslemSinyali = nullptr;
}

TEST_F(KonsolSunucuTest, BozukBasReddedilipKapatilir) {
    // In order: a request line without a version, a folded header line, an unsupported version, an
    // unknown transfer coding and an unknown expectation. The two POSTs carry no token and still
    // get 501 and 417 and not 403, so the head is judged before the token.
    const std::pair<std::string, int> durumlar[] = {
        {"GET /\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: " + host() + "\r\n X-Katlama: a\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\nHost: " + host() + "\r\n\r\n", 505},
        {"POST / HTTP/1.1\r\nHost: " + host() + "\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nHost: " + host() + "\r\nExpect: cay\r\n\r\n", 417},
    };
    for (const auto& [istek, durum] : durumlar) {
        HamIstemci c(port);
        c.gonder(istek);
        auto y = c.yanit();
        ASSERT_TRUE(y) << istek;
        EXPECT_EQ(y->durum, durum) << istek;
        // After a head it can't interpret, the server doesn't know where the next request would
        // begin, so the connection can't be kept.
        EXPECT_EQ(y->baslik("connection"), "close");
        EXPECT_EQ(y->baslik("x-frame-options"), "DENY");
        EXPECT_TRUE(c.kapanir(2s));
    }
}

TEST_F(KonsolSunucuTest, SistemIstemcisiyle) {
    HttpIstek s;
    s.url = "http://127.0.0.1:" + std::to_string(port) + "/servis";
    auto sayfa = httpGonder(s);
    ASSERT_TRUE(sayfa) << sayfa.error().metin;
    EXPECT_EQ(sayfa->durum, 200);
    EXPECT_NE(sayfa->govde.find("const KIP = \"servis\";"), std::string::npos);

    HttpIstek p;
    p.yontem = "POST";
    p.url = "http://127.0.0.1:" + std::to_string(port) + "/deneme-yanki";
    p.basliklar = {{"Content-Type", "application/json"}, {"X-Jeton", jeton}};
    p.govde = R"({"ad":"Çağrı"})";
    auto y = httpGonder(p);
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_EQ(y->durum, 200);
    EXPECT_EQ(y->baslik("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(jsonCoz(y->govde).value_or(json())["alanlar"], json({{"ad", "Çağrı"}}));

    // A body over the limit is cut: refused, and the answer still arrives.
    p.govde = R"({"ad":")" + std::string(2 << 20, 'z') + R"("})";
    auto b = httpGonder(p);
    ASSERT_TRUE(b) << b.error().metin;
    EXPECT_EQ(b->durum, 400);

    // Replacing the list drops X-Jeton, while p still carries the 2 MiB body. The 403 must
    // therefore reach a client that has a large body to send.
    p.basliklar = {{"Content-Type", "application/json"}};
    auto r = httpGonder(p);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(r->durum, 403);
    EXPECT_EQ(r->govde, "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n");
}

TEST(KonsolJetonu, YirmiDortKarakterVeHerAcilistaYeni) {
    std::set<std::string> gorulen;
    for (int i = 0; i < 50; ++i) {
        auto j = yeniJeton();
        ASSERT_TRUE(j) << j.error().metin;
        EXPECT_EQ(j->size(), 24u);
        // These 64 characters need no escaping in a header or in an address's fragment, the two
        // places where the token travels. 24 of them have room for 144 bits.
        EXPECT_EQ(j->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << *j;
        EXPECT_TRUE(gorulen.insert(*j).second);
    }
    // These check the result and not the timing. Texts of different length are unequal, also when
    // one is the beginning of the other or empty.
    EXPECT_TRUE(sabitSureliEsit("abc", "abc"));
    EXPECT_FALSE(sabitSureliEsit("abc", "abd"));
    EXPECT_FALSE(sabitSureliEsit("abc", "ab"));
    EXPECT_FALSE(sabitSureliEsit("", "a"));
}

TEST(KonsolSablonu, TekGecisteDoldurulur) {
    std::map<std::string, std::string, std::less<>> d = {{"JETON", "{{KIP}}"}, {"KIP", "servis"}, {"URUN", "{{URUN}}"}};
    // A value that has been put in isn't searched again: JETON brings in "{{KIP}}" and it stays,
    // although KIP is known. URUN, whose value is its own placeholder, would otherwise never come
    // to an end.
    EXPECT_EQ(sablonDoldur("a{{JETON}}b{{KIP}}c{{URUN}}", d), "a{{KIP}}bservisc{{URUN}}");
    // Of three opening braces the first is plain text and the other two open the name; likewise
    // the third closing brace is left over.
    EXPECT_EQ(sablonDoldur("{{{KIP}}}", d), "{servis}");
    EXPECT_EQ(sablonDoldur("{{BILINMEYEN}} {{KIP", d), "{{BILINMEYEN}} {{KIP");
    EXPECT_EQ(sablonDoldur("", d), "");
}

}  // namespace
