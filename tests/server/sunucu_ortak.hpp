#pragma once
// Shared by the server controller's suites; each platform file provides the functions below.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/ag.hpp"
#include "core/bicim.hpp"
#include "core/durum.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "ortak/yardimci.hpp"
#include "server/sunucu.hpp"

// Puts a PHP where phpYolu finds it in the data folder: Debian's php on Linux, the stand-in
// php_vekil on Windows (PHP for Windows cannot run here).
void phpKur(const std::string& veri);
// Writes a test application's "cli/masaustu.php" with the operations "yanki", "ret", "bozuk",
// "bosluklu", "dizi" and "sessiz" (the Windows stand-in plays them by itself).
void cliBetigiYaz(const std::string& uygulama);
// Ends a process from outside, without the controller knowing.
void disaridanOldur(long long pid);

// One HTTP/1.0 request on the loopback; the whole answer, or empty.
inline std::string httpIste(int port, const std::string& yol) {
    auto s = baglan("127.0.0.1", port, std::chrono::seconds(2));
    if (!s) return {};
    if (s->hepsiniYaz(bicim("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", yol))) return {};
    std::string cevap;
    char tampon[4096];
    auto son = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto n = s->oku(tampon, sizeof tampon, son);
        if (!n || *n == 0) break;
        cevap.append(tampon, *n);
    }
    return cevap;
}

// A fresh data folder and application folder for the product "nakro", no PHP yet.

class YerelSunucuTest : public ::testing::Test {
protected:
    GeciciKlasor veri;
    GeciciKlasor uygulama;

    void SetUp() override {
        urunKodu = "nakro";
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ortamAyarla("QUORVIN_UYGULAMA", uygulama.yol());
        ortamSil("DOVEL_SERVIS");
        ortamSil("DOVEL_URUN");
        auto h = klasorleriHazirla();
        ASSERT_FALSE(h) << h->metin;
        yerelSunucu.servisAcikMiAyarla(nullptr);
    }
    void TearDown() override {
        yerelSunucu.durdur();
        yerelSunucu.servisAcikMiAyarla(nullptr);
    }
    // Every start here uses a stored free port: the fixed ports belong to one test only.
    static void portSakla(int p) {
        auto h = durumDegistir([p](Durum& d) { d.Port = p; });
        ASSERT_FALSE(h) << h->metin;
    }
};
