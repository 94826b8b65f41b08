// The portable helpers: formatting, texts, URLs and the task primitives.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/bicim.hpp"
#include "core/gorev.hpp"
#include "core/metin.hpp"
#include "core/url.hpp"

using namespace std::chrono_literals;

// ---- bicim ------------------------------------------------------------------

TEST(Bicim, FiillerVeDegerler) {
    Hata h("disk dolu");
    HataVar yok;
    HataVar var = Hata("bağlantı koptu");
    EXPECT_EQ(bicim("%s ve %d", "elma", 5), "elma ve 5");
    EXPECT_EQ(bicim("%s %s", std::string("ğüş"), std::string_view("İç")), "ğüş İç");
    EXPECT_EQ(bicim("%d|%d|%d", -42, 0ULL, static_cast<long long>(9007199254740993LL)), "-42|0|9007199254740993");
    EXPECT_EQ(bicim("%v %v", true, false), "true false");
    EXPECT_EQ(bicim("hata: %v", h), "hata: disk dolu");
    EXPECT_EQ(bicim("%v / %v", var, yok), "bağlantı koptu / <nil>");
    EXPECT_EQ(bicim("%s", h), "disk dolu");
    EXPECT_EQ(bicim("%v", 7), "7");
    EXPECT_EQ(bicim("%%%d%%", 50), "%50%");
    EXPECT_EQ(bicim("yüzde 100%"), "yüzde 100%");
    EXPECT_EQ(bicim("düz metin"), "düz metin");
    EXPECT_EQ(hata("dosya açılamadı: %s", "a.txt").metin, "dosya açılamadı: a.txt");
}

TEST(Bicim, YanlisTurVeEksikDeger) {
    EXPECT_EQ(bicim("%d", "abc"), "%!d(abc)");
    EXPECT_EQ(bicim("%d", true), "%!d(true)");
    EXPECT_EQ(bicim("%s", 5), "%!s(5)");
    EXPECT_EQ(bicim("%s", false), "%!s(false)");
    EXPECT_EQ(bicim("%s ile %s", "tek"), "tek ile %!s(EKSİK)");
    EXPECT_EQ(bicim("%d%v"), "%!d(EKSİK)%!v(EKSİK)");
    // An argument too many is dropped, the text stays whole.
    EXPECT_EQ(bicim("%s", "a", "b"), "a");
}

TEST(Bicim, OndalikSayilarKisaVeTam) {
    struct {
        double d;
        const char* beklenen;
    } tablo[] = {
        {0.5, "0.5"},
        {3.14159265358979, "3.14159265358979"},
        {2.0, "2"},
        {-0.25, "-0.25"},
        {123456.0, "123456"},
        {1e6, "1e+06"},
        {1234567.0, "1.234567e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0"},
        {100.0, "100"},
        {999999.0, "999999"},
        {0.001234, "0.001234"},
        {12.5, "12.5"},
        {1e-300, "1e-300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& t : tablo) EXPECT_EQ(bicim("%v", t.d), t.beklenen) << t.beklenen;
    // Any bit pattern reads back as the same number.
    std::mt19937_64 r(7);
    for (int i = 0; i < 20000; ++i) {
        double d = std::bit_cast<double>(r());
        if (!std::isfinite(d)) continue;
        auto m = bicim("%v", d);
        ASSERT_EQ(std::strtod(m.c_str(), nullptr), d) << m;
    }
}

// ---- metin ------------------------------------------------------------------

TEST(Metin, Utf16GidisDonus) {
    std::string s = "Çalışma ğüşİı 😀 €";
    std::u16string u = u"Çalışma ğüşİı 😀 €";
    EXPECT_EQ(utf16(s), u);
    EXPECT_EQ(utf8(u), s);
    EXPECT_EQ(utf8(utf16(s)), s);
    EXPECT_EQ(utf16(""), u"");
    EXPECT_EQ(utf8(u""), "");
}

TEST(Metin, EslesmemisVekillerVeBozukBaytlar) {
    const std::string fffd = "\xEF\xBF\xBD";
    // UTF-16 side: a lone high or low surrogate, at the start, middle and end.
    EXPECT_EQ(utf8(std::u16string{0xD800, u'x'}), fffd + "x");
    EXPECT_EQ(utf8(std::u16string{u'a', 0xDC00, u'b'}), "a" + fffd + "b");
    EXPECT_EQ(utf8(std::u16string{u'a', 0xD83D}), "a" + fffd);
    EXPECT_EQ(utf8(std::u16string{0xDC00, 0xD800}), fffd + fffd);  // reversed pair
    // UTF-8 side: a surrogate encoded in UTF-8, overlong forms, stray and cut sequences.
    EXPECT_EQ(utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(utf16("a\xFF"
                    "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf16("a\xE2\x82"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(utf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
    // Whatever came in, what goes out is valid UTF-16 and converts back without loss.
    for (std::string bozuk : {"\xED\xB0\x80z", "\x80\x80", "x\xF0\x9F\x98"}) {
        auto u = utf16(bozuk);
        for (char16_t c : u) EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF);
        EXPECT_EQ(utf16(utf8(u)), u);
    }
}

TEST(Metin, Utf8Gecerliligi) {
    const std::pair<std::string, bool> durumlar[] = {
        {"", true},
        {"düz ascii", true},
        {"çğıöşü €𝄞", true},
        {"\xf6", false},              // a Latin-1 byte
        {"\xc3", false},              // cut off
        {"\xc0\xaf", false},          // overlong "/"
        {"\xe0\x80\xaf", false},      // overlong "/"
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},
        {"a\x80", false},
        {"\xf0\x9f\x98\x80", true},
    };
    for (const auto& [m, gecerli] : durumlar) EXPECT_EQ(utf8Gecerli(m), gecerli) << m;
}

TEST(Metin, Base64Rfc4648) {
    struct {
        const char *veri, *std, *url;
    } tablo[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    };
    for (const auto& t : tablo) {
        EXPECT_EQ(base64(t.veri), t.std);
        EXPECT_EQ(urlGuvenliBase64(t.veri), t.url);
        EXPECT_EQ(base64Coz(t.std), std::optional<std::string>(t.veri)) << t.std;
    }
    // The two alphabets differ in the last two letters.
    std::string ikili("\xFB\xFF\xBF\x00\x01", 5);
    EXPECT_EQ(base64(ikili), "+/+/AAE=");
    EXPECT_EQ(urlGuvenliBase64(ikili), "-_-_AAE");
    EXPECT_EQ(base64Coz("+/+/AAE="), ikili);
    std::string hepsi;
    for (int i = 0; i < 256; ++i) hepsi += static_cast<char>(i);
    EXPECT_EQ(base64Coz(base64(hepsi)), hepsi);
}

TEST(Metin, Base64BozukGirdiReddedilir) {
    for (const char* b : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "-_-_AAE=", "Zm=v", "====", "Zg= ", "Zm9vY"})
        EXPECT_FALSE(base64Coz(b).has_value()) << b;
}

TEST(Metin, HarfKatlama) {
    struct {
        const char *girdi, *beklenen;
    } tablo[] = {
        {"--KIOSK", "--kiosk"},
        {"-V", "-v"},
        {"--Surum", "--surum"},
        {"ĞÜŞÇÖ", "ğüşçö"},
        {"I", "i"},
        {"ı", "ı"},
        {"İ", "İ"},
        {"ĸ", "ĸ"},
        {"ĹŽŸ", "ĺžÿ"},
        {"ſ", "s"},
        {"ÀÞ×", "àþ×"},
        {"µ", "μ"},
        {"ΣΑΣ", "σασ"},
        {"ς", "σ"},
        {"ДЁЖ", "дёж"},
        {"ＡＢ", "ａｂ"},
        {"ß", "ß"},
        {"123-_", "123-_"},
    };
    for (const auto& t : tablo) EXPECT_EQ(harfKatla(t.girdi), t.beklenen) << t.girdi;
    EXPECT_EQ(harfKatla("--KİOSK") == harfKatla("--kiosk"), false);
}

TEST(Metin, KucukYardimcilar) {
    EXPECT_EQ(onaltilik(std::string("\x00\x7f\xff", 3)), "007fff");
    EXPECT_EQ(kirp(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(kirp("   "), "");
    EXPECT_EQ(kucukHarf("MAILTO:Ali@ÇÖ"), "mailto:ali@ÇÖ");
    EXPECT_TRUE(basliyor("mailto:x", "mailto:"));
    EXPECT_FALSE(basliyor("mail", "mailto:"));
    EXPECT_TRUE(bitiyor("a.zip", ".zip"));
    EXPECT_FALSE(bitiyor("zip", ".zip"));
    EXPECT_EQ(bol("a;;b;", ';'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(bol("", ';'), (std::vector<std::string>{""}));
}

// ---- url --------------------------------------------------------------------

TEST(Url, CozumlemeTablosu) {
    struct {
        const char* metin;
        Url beklenen;
    } tablo[] = {
        {"http://127.0.0.1:8080/a/b?x=1&y=2#bolum", {"http", "127.0.0.1", 8080, true, "/a/b", "x=1&y=2", "bolum"}},
        {"HTTPS://Example.com", {"https", "Example.com", 443, false, "/", "", ""}},
        {"http://[::1]:9000/x", {"http", "::1", 9000, true, "/x", "", ""}},
        {"https://[fe80::1]/", {"https", "fe80::1", 443, false, "/", "", ""}},
        {"http://kullanici:sifre@sunucu/yol", {"http", "sunucu", 80, false, "/yol", "", ""}},
        {"http://h?q=1", {"http", "h", 80, false, "/", "q=1", ""}},
        {"http://h#p?x", {"http", "h", 80, false, "/", "", "p?x"}},
        {"http://h:/a", {"http", "h", 80, false, "/a", "", ""}},
        {"ws://h:1/", {"ws", "h", 1, true, "/", "", ""}},
        {"ftp://h/", {"ftp", "h", 0, false, "/", "", ""}},
    };
    for (const auto& t : tablo) {
        auto u = urlCoz(t.metin);
        ASSERT_TRUE(u.has_value()) << t.metin;
        EXPECT_EQ(u->sema, t.beklenen.sema) << t.metin;
        EXPECT_EQ(u->host, t.beklenen.host) << t.metin;
        EXPECT_EQ(u->port, t.beklenen.port) << t.metin;
        EXPECT_EQ(u->portVar, t.beklenen.portVar) << t.metin;
        EXPECT_EQ(u->yol, t.beklenen.yol) << t.metin;
        EXPECT_EQ(u->sorgu, t.beklenen.sorgu) << t.metin;
        EXPECT_EQ(u->parca, t.beklenen.parca) << t.metin;
    }
    for (const char* k : {"", "sunucu/yol", "://h", "http://", "http:///yol", "http://h:99999", "http://h:8a",
                          "http://[::1", "http://[::1]x", "ht tp://h", "http://kullanici@/"})
        EXPECT_FALSE(urlCoz(k).has_value()) << k;
}

TEST(Url, DisAdresKurali) {
    const char* bas = "http://127.0.0.1:47811/giris";
    struct {
        const char* adres;
        const char* hedef;
        bool dis;
    } tablo[] = {
        {bas, "https://ornek.com/x", true},
        {bas, "http://127.0.0.1:9/baska", false},
        {bas, "http://localhost:1234/", false},
        {bas, "http://[::1]:5/", true},  // only the two loopback names count
        {bas, "mailto:a@b.c", false},
        {bas, "ftp://ornek.com/", false},
        {bas, "javascript:alert(1)", false},
        {bas, "bozuk", false},
        {"bozuk", "https://ornek.com/", false},
        {"https://kasa.ornek.com/giris", "HTTPS://KASA.Ornek.COM/rapor?a=1", false},
        {"https://kasa.ornek.com/giris", "https://kasa.ornek.com:8443/", true},
        // Ports as written: the default port spelled out is another host-and-port.
        {"https://kasa.ornek.com/giris", "https://kasa.ornek.com:443/", true},
        {"https://kasa.ornek.com/", "https://kullanici@kasa.ornek.com/", false},
        {"https://kasa.ornek.com/", "https://baska.ornek.com/", true},
        {"https://kasa.ornek.com/", "http://kasa.ornek.com/", false},
    };
    for (const auto& t : tablo) EXPECT_EQ(disAdresMi(t.adres, t.hedef), t.dis) << t.adres << " -> " << t.hedef;
    EXPECT_EQ(urlCoz("http://Ana.Makine:0080/x")->hostPort, "Ana.Makine:0080");
    EXPECT_EQ(urlCoz("http://a:b@[::1]:9/")->hostPort, "[::1]:9");
}

// Each address both as the source of a page message and as the target of a top-level navigation
// of the window started at `adres`.
TEST(Url, KopruKaynagiVeUstGezinmeKurali) {
    const char* adres = "http://127.0.0.2:18431/giris";
    using enum Gezinme;
    struct {
        const char* hedef;
        bool kopru;
        Gezinme gezinme;
    } tablo[] = {
        {"http://127.0.0.2:18431/satis?a=1#b", true, git},
        {"HTTP://127.0.0.2:18431", true, git},
        {"http://127.0.0.2:18431", true, git},
        // Loopback is no exemption: another port or another loopback host is another document.
        {"http://127.0.0.1:18431/", false, git},
        {"http://127.0.0.2:9999/", false, git},
        {"http://localhost:18431/", false, git},
        {"https://127.0.0.2:18431/", false, git},
        {"https://ornek.com/", false, git},
        {"", false, reddet},
        {"about:blank", false, reddet},
        {"about:srcdoc", false, reddet},
        {"blob:http://127.0.0.2:18431/0b0c8f7e-1d2e", false, reddet},
        {"data:text/html,<p>x</p>", false, reddet},
        {"file:///tmp/fis.html", false, reddet},
        {"javascript:alert(1)", false, reddet},
        {"ftp://127.0.0.2:18431/", false, reddet},
        {"bozuk", false, reddet},
        {"mailto:kasa@ornek.com", false, sisteme},
        {"TEL:+902120000000", false, sisteme},
        // Written so that another parser finds another host.
        {"http://ornek.com\\@127.0.0.2:18431/", false, git},
        {"http://kullanici@127.0.0.2:18431/", false, git},
        {"http://127.0.0.2:18431 /", false, git},
        {"http://%31%32%37.0.0.2:18431/", false, git},
    };
    for (const auto& t : tablo) {
        EXPECT_EQ(kopruKaynagiMi(adres, t.hedef), t.kopru) << t.hedef;
        EXPECT_EQ(ustGezinme(t.hedef), t.gezinme) << t.hedef;
    }
    // The default port spelled out or not, host letter case, IPv6.
    EXPECT_TRUE(kopruKaynagiMi("https://Kasa.Ornek.com/", "https://kasa.ornek.com:443/rapor"));
    EXPECT_TRUE(kopruKaynagiMi("http://kasa.ornek.com:80/", "http://kasa.ornek.com/"));
    EXPECT_TRUE(kopruKaynagiMi("http://[::1]:8080/", "http://[::1]:8080/x"));
    EXPECT_FALSE(kopruKaynagiMi("http://[::1]:8080/", "http://[::2]:8080/x"));
    EXPECT_FALSE(kopruKaynagiMi("bozuk", "http://127.0.0.2:18431/"));
}

TEST(Url, SorguKacirmaVeCozme) {
    EXPECT_EQ(sorguKacir("a b&c=d/é~-_.+"), "a+b%26c%3Dd%2F%C3%A9~-_.%2B");
    EXPECT_EQ(sorguKacir("AZaz09"), "AZaz09");
    EXPECT_EQ(sorguKacir(std::string("\x00\xff", 2)), "%00%FF");
    EXPECT_EQ(yolKacir("a b/ç"), "a%20b%2F%C3%A7");
    EXPECT_EQ(sorguCoz("a+b%26c%3dd%2F%C3%A9"), "a b&c=d/é");
    // Broken escapes stay as written.
    EXPECT_EQ(sorguCoz("%zz%4"), "%zz%4");
    EXPECT_EQ(sorguCoz("%"), "%");
    for (const std::string& s : std::vector<std::string>{"ğüş İ & = + % ?", std::string("\x00\x01\x7f\x80", 4)})
        EXPECT_EQ(sorguCoz(sorguKacir(s)), s);
}

// A path's escapes are decoded strictly: a broken one is an error, never text taken as written.
TEST(Url, YolCozmeKati) {
    const std::pair<std::string_view, std::optional<std::string>> durumlar[] = {
        {"/a%2Fb%2fc", "/a/b/c"}, {"/a+b", "/a+b"},      {"/%C3%A7", "/ç"},      {"", ""},
        {"/%", std::nullopt},     {"/%4", std::nullopt}, {"/%zz", std::nullopt}, {"/%4g", std::nullopt},
    };
    for (const auto& [girdi, beklenen] : durumlar) EXPECT_EQ(yuzdeCoz(girdi), beklenen) << girdi;
    EXPECT_TRUE(harfsizEsit("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(harfsizEsit("İ", "i"));
    EXPECT_FALSE(harfsizEsit("ab", "abc"));
}

// ---- gorev ------------------------------------------------------------------

TEST(Gorev, KuyrukKapasitesiBirBeklemedenKoyar) {
    Kuyruk<int> k(1);
    EXPECT_TRUE(k.koy(1));
    auto once = std::chrono::steady_clock::now();
    EXPECT_FALSE(k.koy(2));  // full: refused at once, nothing replaced
    EXPECT_LT(std::chrono::steady_clock::now() - once, 100ms);
    EXPECT_EQ(k.dene(), std::optional<int>(1));
    EXPECT_EQ(k.dene(), std::nullopt);
    EXPECT_TRUE(k.koy(3));
    EXPECT_EQ(k.al(), 3);
    once = std::chrono::steady_clock::now();
    EXPECT_EQ(k.alBekle(50ms), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - once, 45ms);
}

TEST(Gorev, KuyrukBaskaGoreviUyandirir) {
    Kuyruk<std::string> k(2);
    std::thread t([&] {
        std::this_thread::sleep_for(30ms);
        k.koy("iş");
    });
    EXPECT_EQ(k.alBekle(5s), std::optional<std::string>("iş"));
    t.join();
}

TEST(Gorev, SinyalBirKezKapanir) {
    Sinyal s;
    EXPECT_FALSE(s.kapaliMi());
    EXPECT_FALSE(s.bekle(20ms));
    std::atomic<bool> uyandi{false};
    std::thread t([&] {
        s.bekle();
        uyandi = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(uyandi);
    s.kapat();
    t.join();
    EXPECT_TRUE(uyandi);
    s.kapat();  // a second close changes nothing
    EXPECT_TRUE(s.kapaliMi());
    EXPECT_TRUE(s.bekle(0ms));
    s.bekle();
}

TEST(Gorev, TikleyiciKacanTikleriBiriktirmez) {
    Tikleyici t(100ms);
    EXPECT_FALSE(t.tuket());             // the first tick comes one period after the start
    std::this_thread::sleep_for(550ms);  // five ticks fall due meanwhile
    EXPECT_TRUE(t.tuket());
    EXPECT_FALSE(t.tuket());  // only one was waiting
    // The next tick comes on the old beat, within one period; the wait takes it.
    auto once = std::chrono::steady_clock::now();
    auto r = ilkiniBekle(5s, t);
    ASSERT_EQ(r.hangisi, 0);
    EXPECT_TRUE(r.teslim<0>());
    EXPECT_LT(std::chrono::steady_clock::now() - once, 190ms);
    EXPECT_FALSE(t.tuket());
}

TEST(Gorev, IlkiniBekleHazirOlaniVerir) {
    Kuyruk<int> k1(1), k2(1);
    Sinyal s;
    Tikleyici t(1h);
    std::thread yazan([&] {
        std::this_thread::sleep_for(30ms);
        k2.koy(7);
    });
    {
        auto r = ilkiniBekle(5s, k1, k2, s, t);
        ASSERT_EQ(r.hangisi, 1);
        EXPECT_EQ(r.teslim<1>(), std::optional<int>(7));  // taken under the same lock
        EXPECT_FALSE(r.teslim<0>());
        EXPECT_FALSE(k2.dene());
    }
    yazan.join();
    s.kapat();
    {
        auto r = ilkiniBekle(k1, s);
        EXPECT_EQ(r.hangisi, 1);
        EXPECT_TRUE(r.teslim<1>());
        EXPECT_EQ(ilkiniBekle(k1, s).hangisi, 1);  // a closed signal stays closed
    }
    auto once = std::chrono::steady_clock::now();
    EXPECT_EQ(ilkiniBekle(40ms, k1, t).hangisi, -1);
    auto gecen = std::chrono::steady_clock::now() - once;
    EXPECT_GE(gecen, 35ms);
    EXPECT_LT(gecen, 2s);
}

TEST(Gorev, DurmusTikleyiciBeklemeyiBozmaz) {
    Tikleyici t(5ms);
    std::this_thread::sleep_for(20ms);
    t.durdur();
    Sinyal s;
    std::thread kapatan([&] {
        std::this_thread::sleep_for(50ms);
        s.kapat();
    });
    EXPECT_FALSE(t.tuket());
    EXPECT_EQ(ilkiniBekle(5s, t, s).hangisi, 1);
    kapatan.join();
}

TEST(Gorev, ArkaPlandaCalisir) {
    Sinyal bitti;
    EXPECT_TRUE(arkaPlanda("deneme", [&](std::stop_token) { bitti.kapat(); }));
    EXPECT_TRUE(bitti.bekle(5s));
}

TEST(Gorev, ArkaPlandanKacanHataYalnizcaGoreviBitirir) {
    // Escaping its thread, the exception would end the whole test program.
    GorevKumesi kume;
    Sinyal atti;
    EXPECT_TRUE(kume.baslat("atan", [&](std::stop_token) {
        atti.kapat();
        throw std::runtime_error("beklenmedik");
    }));
    EXPECT_TRUE(atti.bekle(5s));
    kume.baslat("sayı atan", [](std::stop_token) { throw 42; });
    Sinyal sonraki;
    kume.baslat("sonraki", [&](std::stop_token) { sonraki.kapat(); });
    EXPECT_TRUE(sonraki.bekle(5s));
    EXPECT_TRUE(kume.durdur(1s).empty());
}

// The end of a set: a stop ends a long wait at once, the task's own token is the thread's, a
// task that ignores its token is named after the deadline, and nothing starts afterwards.
TEST(Gorev, KumeDurunceGorevlerSuresindeBiter) {
    auto kume = std::make_unique<GorevKumesi>();
    Sinyal basladi;
    std::atomic<bool> bekleyenDurdu{false}, ayniJeton{false};
    kume->baslat("uzun bekleme", [&](std::stop_token dur) {
        ayniJeton = gorevDurdurmasi().stop_possible() && !gorevDurdurmasi().stop_requested();
        basladi.kapat();
        bekleyenDurdu = durBekle(dur, 20s);
    });
    Kuyruk<int> kuyruk(1);
    kume->baslat("sagir", [&](std::stop_token) { kuyruk.al(); });
    ASSERT_TRUE(basladi.bekle(5s));
    EXPECT_EQ(kume->calisanSayisi(), 2u);

    auto once = std::chrono::steady_clock::now();
    auto kalan = kume->durdur(300ms);
    auto gecen = std::chrono::steady_clock::now() - once;
    EXPECT_EQ(kalan, std::vector<std::string>{"sagir"});
    EXPECT_GE(gecen, 250ms);
    EXPECT_LT(gecen, 2s);
    EXPECT_TRUE(bekleyenDurdu);
    EXPECT_TRUE(ayniJeton);
    EXPECT_FALSE(gorevDurdurmasi().stop_possible());  // outside a task: no stop ever comes
    EXPECT_TRUE(kume->durdurulduMu());
    EXPECT_FALSE(kume->baslat("geç", [](std::stop_token) {}));
    kuyruk.koy(1);
    kume.reset();  // waits for the late one
}

// An owned task has ended when its owner is gone; an exception inside it ends only the task.
TEST(Gorev, SahipliGorevBeklenirHataKacmaz) {
    std::atomic<bool> bitti{false};
    {
        Gorev g([&] {
            std::this_thread::sleep_for(50ms);
            bitti = true;
        });
    }
    EXPECT_TRUE(bitti);
    Gorev atan([] { throw std::runtime_error("deneme"); });
    atan.bekle();
    Gorev bos;
    bos = Gorev([&] { bitti = false; });
    bos.bekle();
    EXPECT_FALSE(bitti);
    // Its destructor asks it to stop first.
    std::atomic<bool> durdu{false};
    {
        Gorev bekleyen([&](std::stop_token dur) { durdu = durBekle(dur, 20s); });
    }
    EXPECT_TRUE(durdu);
}
