#include "core/ag.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;

namespace {

std::chrono::milliseconds gecen(Saat::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Saat::now() - t);
}

Dinleyici dinleyiciAc() {
    auto d = Dinleyici::dinle("127.0.0.1", 0);
    EXPECT_TRUE(d.has_value()) << (d ? "" : d.error().metin);
    return d ? std::move(*d) : Dinleyici();
}

// A connected pair: first the client end, then the accepted end.
std::pair<Soket, Soket> cift(Dinleyici& d) {
    auto kabulEdilen = std::async(std::launch::async, [&] { return d.kabul(); });
    auto istemci = baglan("127.0.0.1", d.port(), 2s);
    auto sunucu = kabulEdilen.get();
    EXPECT_TRUE(istemci.has_value()) << (istemci ? "" : istemci.error().metin);
    EXPECT_TRUE(sunucu.has_value()) << (sunucu ? "" : sunucu.error().metin);
    if (!istemci || !sunucu) return {};
    return {std::move(*istemci), std::move(*sunucu)};
}

std::string tamOku(Soket& s, size_t n) {
    std::string o;
    char t[8192];
    while (o.size() < n) {
        auto k = s.oku(t, std::min(sizeof t, n - o.size()), Saat::now() + 5s);
        if (!k || *k == 0) break;
        o.append(t, *k);
    }
    return o;
}

}  // namespace

TEST(ag, SistemSectigiPortaBaglanipYankiAlir) {
    auto d = dinleyiciAc();
    ASSERT_GT(d.port(), 0);
    ASSERT_LT(d.port(), 65536);

    std::thread yanki([&] {
        auto s = d.kabul();
        ASSERT_TRUE(s.has_value());
        char t[4096];
        for (;;) {
            auto k = s->oku(t, sizeof t);
            if (!k || *k == 0) return;
            ASSERT_FALSE(s->hepsiniYaz(std::string_view(t, *k)));
        }
    });
    auto c = baglan("localhost", d.port(), 2s);
    ASSERT_TRUE(c.has_value()) << c.error().metin;
    ASSERT_FALSE(c->hepsiniYaz("merhaba"));
    EXPECT_EQ(tamOku(*c, 7), "merhaba");

    // A body far larger than the socket buffers, written while the peer echoes it back.
    std::string buyuk(3 << 20, '\0');
    for (size_t i = 0; i < buyuk.size(); ++i) buyuk[i] = static_cast<char>(i * 131 + i / 4099);
    std::thread yazici([&] { EXPECT_FALSE(c->hepsiniYaz(buyuk)); });
    EXPECT_TRUE(tamOku(*c, buyuk.size()) == buyuk);
    yazici.join();

    c->kapat();
    yanki.join();
    // Connections wait in the backlog even when nobody accepts them.
    EXPECT_TRUE(portAcikMi("127.0.0.1", d.port(), 1s));
}

TEST(ag, SonAnliOkumaZamanindaBiterVeGelenVeriyiVerir) {
    auto d = dinleyiciAc();
    auto [c, s] = cift(d);
    ASSERT_TRUE(c.gecerli() && s.gecerli());
    char t[16];

    auto bas = Saat::now();
    auto k = s.oku(t, sizeof t, Saat::now() + 300ms);
    ASSERT_FALSE(k.has_value());
    EXPECT_TRUE(k.error().ayni(agZamanAsimi())) << k.error().metin;
    EXPECT_GE(gecen(bas), 250ms);
    EXPECT_LT(gecen(bas), 2s);

    // A passed deadline still returns what is already there.
    ASSERT_FALSE(c.hepsiniYaz("abc"));
    std::this_thread::sleep_for(100ms);
    k = s.oku(t, sizeof t, Saat::now() - 1s);
    ASSERT_TRUE(k.has_value()) << k.error().metin;
    EXPECT_EQ(std::string(t, *k), "abc");

    // Data that comes before the deadline ends the wait early.
    std::thread gec([&] {
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(c.hepsiniYaz("xyz"));
    });
    bas = Saat::now();
    k = s.oku(t, sizeof t, Saat::now() + 5s);
    gec.join();
    ASSERT_TRUE(k.has_value()) << k.error().metin;
    EXPECT_EQ(std::string(t, *k), "xyz");
    EXPECT_LT(gecen(bas), 3s);

    // The peer's close reads as 0, and after it a write fails as a value (no SIGPIPE).
    c.kapat();
    k = s.oku(t, sizeof t, Saat::now() + 5s);
    ASSERT_TRUE(k.has_value()) << k.error().metin;
    EXPECT_EQ(*k, 0u);
    HataVar h;
    for (int i = 0; i < 50 && !h; ++i) h = s.hepsiniYaz(std::string(65536, 'x'));
    ASSERT_TRUE(h.has_value());
    EXPECT_NE(h->metin.find("yazılamadı"), std::string::npos) << h->metin;
}

TEST(ag, KapatBaskaIsparciktakiKabuluBitirirVePortuBirakir) {
    auto d = dinleyiciAc();
    int port = d.port();
    std::vector<std::future<Sonuc<Soket>>> bekleyenler;
    for (int i = 0; i < 3; ++i) bekleyenler.push_back(std::async(std::launch::async, [&] { return d.kabul(); }));
    std::this_thread::sleep_for(200ms);
    auto bas = Saat::now();
    d.kapat();
    for (auto& b : bekleyenler) {
        ASSERT_EQ(b.wait_for(3s), std::future_status::ready) << "kabul() kapat()tan sonra dönmedi";
        auto s = b.get();
        ASSERT_FALSE(s.has_value());
        EXPECT_NE(s.error().metin.find("kapatıldı"), std::string::npos) << s.error().metin;
    }
    EXPECT_LT(gecen(bas), 3s);
    // Later calls fail at once, and the port is free again.
    EXPECT_FALSE(d.kabul().has_value());
    EXPECT_FALSE(portAcikMi("127.0.0.1", port, 500ms));
    auto yeni = Dinleyici::dinle("127.0.0.1", port);
    EXPECT_TRUE(yeni.has_value()) << yeni.error().metin;
}

TEST(ag, KesBaskaIsparciktakiOkumayiVeYazmayiBitirir) {
    auto d = dinleyiciAc();
    auto [c, s] = cift(d);
    ASSERT_TRUE(c.gecerli() && s.gecerli());

    // A read without deadline returns 0 once another thread cuts the socket.
    auto okuma = std::async(std::launch::async, [&] {
        char t[16];
        return s.oku(t, sizeof t);
    });
    std::this_thread::sleep_for(200ms);
    s.kes();
    ASSERT_EQ(okuma.wait_for(3s), std::future_status::ready) << "oku() kes()ten sonra dönmedi";
    auto k = okuma.get();
    ASSERT_TRUE(k.has_value()) << k.error().metin;
    EXPECT_EQ(*k, 0u);
    // The peer sees the end of the stream.
    char t[16];
    auto pk = c.oku(t, sizeof t, Saat::now() + 3s);
    ASSERT_TRUE(pk.has_value()) << pk.error().metin;
    EXPECT_EQ(*pk, 0u);

    // A write blocked on a peer that does not read also returns.
    auto [c2, s2] = cift(d);
    ASSERT_TRUE(c2.gecerli() && s2.gecerli());
    auto yazma = std::async(std::launch::async, [&] { return s2.hepsiniYaz(std::string(64 << 20, 'y')); });
    ASSERT_EQ(yazma.wait_for(300ms), std::future_status::timeout) << "yazma beklemeden bitti";
    s2.kes();
    ASSERT_EQ(yazma.wait_for(3s), std::future_status::ready) << "hepsiniYaz() kes()ten sonra dönmedi";
    EXPECT_TRUE(yazma.get().has_value());
}

TEST(ag, KapaliPortaBaglantiHemenBasarisizOlur) {
    int port;
    {
        auto d = dinleyiciAc();
        port = d.port();
    }
    auto bas = Saat::now();
    auto c = baglan("127.0.0.1", port, 5s);
    ASSERT_FALSE(c.has_value());
    EXPECT_LT(gecen(bas), 2s);
    EXPECT_NE(c.error().metin.find("bağlantı kurulamadı"), std::string::npos) << c.error().metin;
    EXPECT_NE(c.error().metin.find("reddedildi"), std::string::npos) << c.error().metin;
    EXPECT_FALSE(portAcikMi("127.0.0.1", port, 1s));
}

TEST(ag, KullanilanPortDinlenemez) {
    auto d = dinleyiciAc();
    auto ikinci = Dinleyici::dinle("127.0.0.1", d.port());
    ASSERT_FALSE(ikinci.has_value());
    EXPECT_NE(ikinci.error().metin.find("dinlenemedi"), std::string::npos) << ikinci.error().metin;
    EXPECT_NE(ikinci.error().metin.find("kullanımda"), std::string::npos) << ikinci.error().metin;
}
