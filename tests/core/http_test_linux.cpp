#include <gtest/gtest.h>

#include <chrono>

#include "core/http.hpp"
#include "ortak/test_http_sunucu.hpp"

using namespace std::chrono_literals;

// Linux only: WinHTTP (under Wine) ends a chunked body quietly when the connection closes
// before the last chunk, and the chunks it decodes leave no trace to check from outside.
TEST(http, ParcaliGovdeSonParcadanOnceKesilirseHatadir) {
    TestHttpSunucu sunucu;
    sunucu.rota("/parcakisa", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Transfer-Encoding", "chunked"}});
        y.parca("yarim");
        y.bekle(100ms);
        y.kes();
    });
    HttpIstek i;
    i.url = sunucu.adres("/parcakisa");
    auto y = httpGonder(i);
    ASSERT_FALSE(y.has_value()) << "durum " << y->durum;
    EXPECT_NE(y.error().metin.find("yarıda"), std::string::npos) << y.error().metin;
}
