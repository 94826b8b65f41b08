#pragma once
// A console opened on a fresh data folder, with test operations beside the real ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "console/islemler.hpp"
#include "console/sihirbaz_sunucu.hpp"
#include "core/durum.hpp"
#include "core/gorev.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/zaman.hpp"
#include "ham_istemci.hpp"
#include "ortak/yardimci.hpp"

// Counts of the test operations' runs, shared by the fixtures.
inline std::atomic<int> korumaliCalisma{0};
inline Sinyal* bekleyenIslemSinyali = nullptr;
inline std::atomic<int> bekleyenIslemSayisi{0};  // runs of "deneme-bekle" inside the handler now

inline void denemeIslemleriniEkle() {
    // Echoes its fields: shows what the console made of a body.
    islemEkle(
        "deneme-yanki",
        [](const json& a, const IslemBaglami&) {
            return json{{"ok", true}, {"alanlar", a}};
        },
        false);
    islemEkle(
        "deneme-korumali",
        [](const json&, const IslemBaglami&) {
            ++korumaliCalisma;
            return json{{"ok", true}};
        },
        true);
    // Holds its request until the test lets it go.
    islemEkle(
        "deneme-bekle",
        [](const json&, const IslemBaglami&) {
            ++bekleyenIslemSayisi;
            if (bekleyenIslemSinyali) bekleyenIslemSinyali->bekle(std::chrono::seconds(20));
            --bekleyenIslemSayisi;
            return json{{"ok", true}};
        },
        false);
    islemEkle(
        "deneme-metin",
        [](const json& a, const IslemBaglami&) {
            return json{{"ok", true},
                        {"metin", a.value("metin", std::string())},
                        {"bozuk", std::string("a\xff"
                                              "b")}};
        },
        false);
}

// Opens or closes the service sign-in period through the state file, as a sign-in would.
inline void servisDonemi(bool acik) {
    durumDegistir([&](Durum& d) {
        d.ServisBitis = acik ? rfc3339(std::chrono::system_clock::now() + std::chrono::hours(1)) : std::string();
    });
}

class KonsolOrtami : public ::testing::Test {
protected:
    GeciciKlasor veri;
    GeciciKlasor program;
    std::unique_ptr<KonsolSunucusu> konsol;
    int port = 0;
    std::string jeton;
    std::atomic<bool> programAcik{false};

    void SetUp() override {
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ortamAyarla("QUORVIN_PROGRAM", program.yol());
        ASSERT_FALSE(klasorleriHazirla());
        denemeIslemleriniEkle();
        korumaliCalisma = 0;
        ac("kurulum");
    }

    void ac(std::string kip, KonsolSinirlari sinirlar = {}) {
        if (konsol) konsol->durdur();
        auto k = KonsolSunucusu::ac(std::move(kip), sinirlar);
        ASSERT_TRUE(k) << k.error().metin;
        konsol = std::move(*k);
        // The single-instance guard is the user's, shared with every suite that runs a product
        // executable at the same time: a console test decides itself whether a product runs.
        konsol->kayit()->baskaOrnek = [this] { return programAcik.load(); };
        port = konsol->port();
        jeton = konsol->jeton();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // One request on its own connection; the whole answer.
    HamYanit ham(const std::string& istek, bool govdesiz = false) {
        HamIstemci c(port);
        EXPECT_TRUE(c.bagli());
        EXPECT_TRUE(c.gonder(istek));
        auto y = c.yanit(govdesiz);
        EXPECT_TRUE(y) << "no answer to: " << istek.substr(0, 200);
        return y.value_or(HamYanit{});
    }

    json islem(const std::string& yol, const std::string& govde = "{}") {
        auto y = ham(konsolIstegi(port, jeton, yol, govde));
        EXPECT_EQ(y.durum, 200) << y.ham;
        auto j = jsonCoz(y.govde);
        EXPECT_TRUE(j) << y.govde;
        return j.value_or(json());
    }
    json islemAlan(const std::string& yol, const json& alanlar) { return islem(yol, alanlar.dump()); }
};
