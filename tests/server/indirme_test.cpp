#include "server/indirme.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ozet.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"
#include "server/hazirlik.hpp"

namespace {

struct Adim {
    std::string metin;
    int yuzde;
};

// Records every progress change of the downloads it watches.
class IlerlemeKaydi {
public:
    HazirlikIzleyici izleyici() {
        return [this](const std::string& a, int y) { adimlar.push_back({a, y}); };
    }
    std::vector<Adim> al() {
        std::lock_guard k(hazirlik.kilit);
        return adimlar;
    }

private:
    std::vector<Adim> adimlar;
};

class IndirmeTest : public ::testing::Test {
protected:
    TestHttpSunucu sunucu;
    GeciciKlasor klasor;
    std::string hedef = klasor / "paket.zip";
};

TEST_F(IndirmeTest, BildirilenUzunluktaIlerlemeBastanSonaGider) {
    const unsigned long long boyut = 40ULL * 1048576;
    sunucu.rota("/php.zip", [&](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", std::to_string(boyut)}});
        y.desenYaz(boyut);
    });
    Sha256 beklenen;
    for (size_t k = 0; k < boyut; k += 65536) beklenen.ekle(testDeseni(65536, k));
    std::string sha = beklenen.bitirHex();

    IlerlemeKaydi kayit;
    ASSERT_EQ(indir(sunucu.adres("/php.zip"), hedef, sha, "PHP indiriliyor", 5, 80, indirmeSuresi, kayit.izleyici()),
              std::nullopt);

    auto adimlar = kayit.al();
    ASSERT_GE(adimlar.size(), 2u);
    EXPECT_EQ(adimlar.front().metin, "PHP indiriliyor (0 / 40 MB)");
    EXPECT_EQ(adimlar.front().yuzde, 5);
    EXPECT_EQ(adimlar.back().metin, "PHP indiriliyor (40 / 40 MB)");
    EXPECT_EQ(adimlar.back().yuzde, 80);
    int onceki = 0;
    long long oncekiMb = 0;
    for (const auto& a : adimlar) {
        EXPECT_GE(a.yuzde, onceki);
        long long mb = -1;
        ASSERT_EQ(std::sscanf(a.metin.c_str(), "PHP indiriliyor (%lld / 40 MB)", &mb), 1) << a.metin;
        EXPECT_GE(mb, oncekiMb);
        // The percent is the whole-number part of 5 + 75 * got / length; the megabytes lag behind.
        EXPECT_LE(a.yuzde, 5 + 75 * (mb + 1) / 40);
        onceki = a.yuzde;
        oncekiMb = mb;
    }
    EXPECT_EQ(dosyaBoyutu(hedef).value_or(0), boyut);
}

TEST_F(IndirmeTest, UzunlukBildirilmezseIlerlemeYokAmaIndirmeTamamlanir) {
    std::string veri = testDeseni(300000);
    // A copy: the route may be in its last send as the test ends, ordered only by the socket,
    // which the race checker cannot see.
    sunucu.rota("/dosya", [veri](const TestIstek&, TestYanit& y) { y.uzunluksuz(200, veri); });
    IlerlemeKaydi kayit;
    ASSERT_EQ(indir(sunucu.adres("/dosya"), hedef, sha256Hex(veri), "PHP indiriliyor", 5, 80, indirmeSuresi,
                    kayit.izleyici()),
              std::nullopt);
    EXPECT_TRUE(kayit.al().empty());
    EXPECT_EQ(dosyaOku(hedef).value_or(""), veri);
}

TEST_F(IndirmeTest, YonlendirmeIzlenirVeBuyukHarfliOzetTutar) {
    std::string veri = testDeseni(100000, 7);
    sunucu.rota("/gercek.zip", [&](const TestIstek&, TestYanit& y) { y.gonder(200, veri); });
    sunucu.rota("/kisa", [&](const TestIstek&, TestYanit& y) { y.yonlendir(302, sunucu.adres("/gercek.zip")); });
    std::string buyuk = sha256Hex(veri);
    for (auto& c : buyuk) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(indir(sunucu.adres("/kisa"), hedef, buyuk, "Visual C++ indiriliyor", 2, 15), std::nullopt);
    EXPECT_EQ(dosyaOku(hedef).value_or(""), veri);
    auto istekler = sunucu.istekler();
    ASSERT_EQ(istekler.size(), 2u);
    EXPECT_EQ(istekler[1].Yol, "/gercek.zip");
}

TEST_F(IndirmeTest, EskiDosyaKisaltilarakYenisiYazilir) {
    ASSERT_EQ(dosyaYaz(hedef, std::string(500000, 'e')), std::nullopt);
    sunucu.rota("/dosya", [](const TestIstek&, TestYanit& y) { y.gonder(200, "yeni"); });
    ASSERT_EQ(indir(sunucu.adres("/dosya"), hedef, "", "PHP indiriliyor", 5, 80), std::nullopt);
    EXPECT_EQ(dosyaOku(hedef).value_or(""), "yeni");
}

TEST_F(IndirmeTest, OzetTutmazsaDosyaSilinir) {
    sunucu.rota("/dosya", [](const TestIstek&, TestYanit& y) { y.gonder(200, "içerik"); });
    auto h = indir(sunucu.adres("/dosya"), hedef, sha256Hex("başka"), "PHP indiriliyor", 5, 80);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "PHP indiriliyor: dosya doğrulanamadı (SHA-256 tutmadı)");
    EXPECT_FALSE(varMi(hedef));
}

TEST_F(IndirmeTest, DurumKoduHatasiDosyaAcmaz) {
    sunucu.rota("/hata", [](const TestIstek&, TestYanit& y) { y.gonder(503, "meşgul"); });
    auto h = indir(sunucu.adres("/yok"), hedef, "", "PHP indiriliyor", 5, 80);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "PHP indiriliyor: sunucu 404 döndürdü");
    h = indir(sunucu.adres("/hata"), hedef, "", "Visual C++ indiriliyor", 2, 15);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Visual C++ indiriliyor: sunucu 503 döndürdü");
    EXPECT_FALSE(varMi(hedef));
}

// Whatever breaks a download, nothing of it stays: not the target's name, not the temporary one.
TEST_F(IndirmeTest, BasarisizIndirmeHicbirSeyBirakmaz) {
    sunucu.rota("/yarim", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", "1000000"}});
        y.desenYaz(300000);
        y.kes();
    });
    sunucu.rota("/buyuk", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", std::to_string(5LL << 30)}});
        y.desenYaz(100000);
        y.kes();
    });
    sunucu.rota("/sonsuz", [](const TestIstek&, TestYanit& y) {
        y.basla(200);
        for (size_t k = 0; k < (64u << 20) && y.yazilabildi(); k += 65536) y.desenYaz(65536, k);
    });
    struct Durum {
        const char* yol;
        const char* hata;
    };
    const Durum durumlar[] = {
        {"/yarim", "PHP indiriliyor: indirme yarıda kesildi"},
        {"/buyuk", "PHP indiriliyor: dosya çok büyük (en fazla 4 MB)"},
        {"/sonsuz", "PHP indiriliyor: dosya çok büyük (en fazla 4 MB)"},
    };
    for (const auto& d : durumlar) {
        auto h = indir(sunucu.adres(d.yol), hedef, "", "PHP indiriliyor", 5, 80, indirmeSuresi, {}, 4 << 20);
        ASSERT_TRUE(h) << d.yol;
        EXPECT_EQ(h->metin, d.hata);
        EXPECT_EQ(desenBul(klasor.yol(), "*").size(), 0u) << d.yol;
    }
}

TEST_F(IndirmeTest, SureSiniriTakilanIndirmeyiBitirir) {
    sunucu.rota("/govdede", [](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", "1000000"}});
        y.desenYaz(1000);
        y.bekle(std::chrono::seconds(60));
    });
    sunucu.rota("/basta", [](const TestIstek&, TestYanit& y) { y.bekle(std::chrono::seconds(60)); });
    auto bas = std::chrono::steady_clock::now();
    auto h = indir(sunucu.adres("/govdede"), hedef, "", "PHP indiriliyor", 5, 80, std::chrono::milliseconds(1500));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "PHP indiriliyor: indirme yarıda kesildi");
    // Before any answer the limit is a failure to connect.
    h = indir(sunucu.adres("/basta"), klasor / "diger", "", "PHP indiriliyor", 5, 80, std::chrono::milliseconds(1500));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "PHP indiriliyor: bağlantı kurulamadı");
    EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(20));
}

TEST_F(IndirmeTest, SunucuYoksaBaglantiKurulamadi) {
    std::string adres = sunucu.adres("/dosya");
    sunucu.durdur();
    auto h = indir(adres, hedef, "", "Visual C++ indiriliyor", 2, 15);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Visual C++ indiriliyor: bağlantı kurulamadı");
}

TEST_F(IndirmeTest, HedefAcilamazsaSistemHatasiDoner) {
    sunucu.rota("/dosya", [](const TestIstek&, TestYanit& y) { y.gonder(200, "içerik"); });
    std::string olmayan = yolBirlestir(klasor.yol(), "yok", "paket.zip");
    auto beklenen = YazmaDosyasi::ac(olmayan + ".indiriliyor", 0666);
    ASSERT_FALSE(beklenen);
    auto h = indir(sunucu.adres("/dosya"), olmayan, "", "PHP indiriliyor", 5, 80);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, beklenen.error().metin);
}

}  // namespace
