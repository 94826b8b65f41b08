#include <gtest/gtest.h>

#include <chrono>

#include "core/http.hpp"
#include "ortak/test_http_sunucu.hpp"

using namespace std::chrono_literals;

// Linux only: WinHTTP (under Wine) takes a connection closed before the last chunk, or in the
// middle of the headers, for a complete answer, and leaves nothing to tell it by from outside.
TEST(http, SonParcadanVeyaBasliklarBitmedenKesilenYanitHatadir) {
    TestHttpSunucu sunucu;
    sunucu.rota("/parcakisa", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Transfer-Encoding", "chunked"}});
        y.parca("yarim");
        y.bekle(100ms);
        y.kes();
    });
    sunucu.rota("/yarimbas", [](const TestIstek&, TestYanit& y) {
        y.yaz("HTTP/1.1 200 OK\r\nContent-Ty");
        y.bekle(100ms);
        y.kes();
    });
    for (const char* yol : {"/parcakisa", "/yarimbas"}) {
        SCOPED_TRACE(yol);
        HttpIstek i;
        i.url = sunucu.adres(yol);
        auto y = httpGonder(i);
        ASSERT_FALSE(y.has_value()) << "durum " << y->durum;
        EXPECT_NE(y.error().metin.find("yarıda"), std::string::npos) << y.error().metin;
    }
}
