// The vendor API client and the service sign-in against a loopback server.
#include "console/api.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/zaman.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"

namespace {

class ApiTest : public ::testing::Test {
protected:
    GeciciKlasor veri;
    TestHttpSunucu sunucu;
    void SetUp() override {
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ortamAyarla("QUORVIN_SUNUCU", sunucu.adres("/") + "/");
        ASSERT_FALSE(klasorleriHazirla());
        servisKoduAyarla("");
    }
    void cevap(int durum, std::string govde, std::string yol = "/api/servis-dogrula") {
        sunucu.rota(yol, [durum, govde](const TestIstek&, TestYanit& y) {
            y.gonder(durum, govde, {{"Content-Type", "application/json"}});
        });
    }
};

TEST_F(ApiTest, IstekZarfiVeBasliklar) {
    cevap(200, R"({"ok":true,"mesaj":"tamam"})", "/api/surum");
    auto y = api("/api/surum", json{{"a", 1}});
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_EQ((*y)["mesaj"], "tamam");
    auto istekler = sunucu.istekler();
    ASSERT_EQ(istekler.size(), 1u);
    const auto& i = istekler[0];
    EXPECT_EQ(i.Yontem, "POST");
    EXPECT_EQ(i.Yol, "/api/surum");
    EXPECT_EQ(i.baslik("content-type"), "application/json");
    EXPECT_EQ(i.baslik("accept"), "application/json");
    EXPECT_EQ(i.baslik("user-agent").rfind("QUORVIN-NAKRO/2.2.0 (", 0), 0u) << i.baslik("user-agent");
    EXPECT_EQ(i.baslik("user-agent").back(), ')');
    EXPECT_EQ(jsonCoz(i.Govde), json({{"a", 1}}));
}

TEST_F(ApiTest, YanitKurallari) {
    struct Durum {
        int kod;
        std::string govde;
        std::string hata;  // empty: the answer object comes back
    };
    const std::string bakim = "Sunucu bakımda; program çevrimdışı çalışmaya devam eder.";
    const Durum durumlar[] = {
        {401, R"({"ok":false,"mesaj":"Kod geçersiz."})", ""},
        {503, R"({"ok":true})", bakim},
        {503, "bakım sayfası", bakim},
        {200, R"({"ok":true,"bakim":true})", bakim},
        {200, "<html><body>Merhaba</body></html>", "Sunucudan beklenmeyen yanıt (HTTP 200)."},
        {502, "[1,2]", "Sunucudan beklenmeyen yanıt (HTTP 502)."},
    };
    for (const auto& d : durumlar) {
        cevap(d.kod, d.govde);
        auto y = api("/api/servis-dogrula", json{{"kod", "X"}});
        if (d.hata.empty()) {
            ASSERT_TRUE(y) << d.govde;
            EXPECT_EQ(*y, jsonCoz(d.govde));
        } else {
            ASSERT_FALSE(y) << d.govde;
            EXPECT_EQ(y.error().metin, d.hata) << d.govde;
        }
    }
}

TEST_F(ApiTest, BuyukGovdeDortMiBdaKesilir) {
    // A valid JSON object of 5 MiB: only cutting it at 4 MiB makes it unparsable.
    std::string govde = R"({"ok":true,"dolgu":")" + std::string(5 * 1024 * 1024, 'a') + R"("})";
    cevap(200, govde);
    auto y = api("/api/servis-dogrula", json::object());
    ASSERT_FALSE(y);
    EXPECT_EQ(y.error().metin, "Sunucudan beklenmeyen yanıt (HTTP 200).");
}

TEST_F(ApiTest, SunucuYoksaUlasilamadi) {
    sunucu.durdur();
    auto y = api("/api/servis-dogrula", json::object());
    ASSERT_FALSE(y);
    EXPECT_EQ(y.error().metin, "İnternete ya da QUORVIN sunucusuna ulaşılamadı.");
}

// The call's limit (25 s in the product) ends a server that never answers.
TEST_F(ApiTest, YanitVermeyenSunucu25SanyedeBiter) {
    EXPECT_EQ(apiSuresi, std::chrono::seconds(25));
    sunucu.rota("/api/servis-dogrula", [](const TestIstek&, TestYanit& y) { y.bekle(std::chrono::seconds(40)); });
    auto basla = std::chrono::steady_clock::now();
    auto y = api("/api/servis-dogrula", json::object(), std::chrono::milliseconds(500));
    auto gecen = std::chrono::steady_clock::now() - basla;
    ASSERT_FALSE(y);
    EXPECT_EQ(y.error().metin, "İnternete ya da QUORVIN sunucusuna ulaşılamadı.");
    EXPECT_GE(gecen, std::chrono::milliseconds(480));
    EXPECT_LT(gecen, std::chrono::seconds(5));
}

TEST_F(ApiTest, ServisGirisVeCikis) {
    sunucu.rota("/api/servis-dogrula", [](const TestIstek& i, TestYanit& y) {
        auto j = jsonCoz(i.Govde).value_or(json::object());
        bool dogru = j.value("kod", "") == "AB12";
        y.gonder(dogru ? 200 : 401, json{{"ok", dogru}, {"mesaj", dogru ? "Hoş geldiniz." : "Kod geçersiz."}}.dump());
    });
    auto red = servisGiris(json{{"kod", "yanlis"}});
    EXPECT_EQ(red, json({{"ok", false}, {"mesaj", "Kod geçersiz."}}));
    EXPECT_FALSE(servisAcik());
    EXPECT_EQ(servisKodu(), "");

    auto kabul = servisGiris(json{{"kod", "  ab12 \t"}});
    EXPECT_EQ(kabul, json({{"ok", true}, {"mesaj", "Hoş geldiniz."}}));
    EXPECT_EQ(jsonCoz(sunucu.istekler().back().Govde), json({{"kod", "AB12"}}));
    EXPECT_EQ(servisKodu(), "AB12");
    EXPECT_TRUE(servisAcik());
    auto bitis = durumOku().ServisBitis;
    EXPECT_GT(bitis, rfc3339(std::chrono::system_clock::now() + std::chrono::minutes(239)));
    EXPECT_LT(bitis, rfc3339(std::chrono::system_clock::now() + std::chrono::minutes(241)));

    EXPECT_EQ(servisCikis(json::object()), json({{"ok", true}, {"mesaj", "Servis oturumu kapatıldı."}}));
    EXPECT_FALSE(servisAcik());
    EXPECT_EQ(servisKodu(), "");
    EXPECT_TRUE(durumOku().ServisBitis.empty());
}

// The lock file beside the state made a folder: every state write fails, reads still work.
void durumYazilamasin(bool engel) {
    auto kilit = durumDosyasi() + ".kilit";
    dosyaSil(kilit);
    agacSil(kilit);
    if (!engel) return;
    ASSERT_FALSE(klasorOlustur(kilit));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(kilit, "engel"), "x"));
}

std::string gunlukMetni() {
    std::string o;
    for (const auto& y : desenBul(yolBirlestir(veriKlasoru, "gunluk"), "*.log")) o += dosyaOku(y).value_or("");
    return o;
}

TEST_F(ApiTest, DurumYazilamazsaGirisVeCikisOlmaz) {
    sunucu.rota("/api/servis-dogrula", [](const TestIstek&, TestYanit& y) {
        y.gonder(200, json{{"ok", true}, {"mesaj", "Hoş geldiniz."}}.dump());
    });
    durumYazilamasin(true);
    auto red = servisGiris(json{{"kod", "AB12"}});
    EXPECT_EQ(red["ok"], false);
    EXPECT_THAT(red.value("mesaj", ""), ::testing::HasSubstr("kilit"));
    EXPECT_FALSE(servisAcik());
    EXPECT_EQ(servisKodu(), "");
    EXPECT_EQ(gunlukMetni().find("SERVİS girişi açıldı"), std::string::npos);

    durumYazilamasin(false);
    ASSERT_EQ(servisGiris(json{{"kod", "AB12"}})["ok"], true);
    durumYazilamasin(true);
    auto cikis = servisCikis(json::object());
    EXPECT_EQ(cikis["ok"], false);
    EXPECT_THAT(cikis.value("mesaj", ""), ::testing::HasSubstr("kilit"));
    // The stored end still opens the period, and the code stays with it.
    EXPECT_TRUE(servisAcik());
    EXPECT_EQ(servisKodu(), "AB12");
    EXPECT_EQ(gunlukMetni().find("SERVİS oturumu kapatıldı"), std::string::npos);
    durumYazilamasin(false);
}

TEST_F(ApiTest, GecmisBitisDonemiKapatir) {
    durumDegistir(
        [](Durum& d) { d.ServisBitis = rfc3339(std::chrono::system_clock::now() - std::chrono::seconds(1)); });
    EXPECT_FALSE(servisAcik());
    durumDegistir(
        [](Durum& d) { d.ServisBitis = rfc3339(std::chrono::system_clock::now() + std::chrono::seconds(5)); });
    EXPECT_TRUE(servisAcik());
}

TEST_F(ApiTest, GirisHatasiMesajOlur) {
    sunucu.durdur();
    EXPECT_EQ(servisGiris(json{{"kod", "x"}}),
              json({{"ok", false}, {"mesaj", "İnternete ya da QUORVIN sunucusuna ulaşılamadı."}}));
}

}  // namespace
