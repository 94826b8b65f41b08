// The update download on a small disk of its own (a 32 MiB tmpfs as the data folder): whatever
// the server does, the disk is given back and no installer-named file appears.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstring>

#include "console/api.hpp"
#include "console/guncelle.hpp"
#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"

namespace {

class KucukDiskteGuncellemeTest : public ::testing::Test {
protected:
    GeciciKlasor kok;
    std::string veri = kok / "veri";
    bool bagli = false;
    TestHttpSunucu sunucu;

    void SetUp() override {
        ASSERT_FALSE(klasorOlustur(veri, 0700));
        if (::mount("tmpfs", veri.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=32m,mode=0700") != 0)
            GTEST_SKIP() << "tmpfs bağlanamadı (root değil ya da izin yok): " << std::strerror(errno);
        bagli = true;
        ortamAyarla("QUORVIN_VERI", veri);
        ortamAyarla("QUORVIN_SUNUCU", sunucu.adres("/"));
        ASSERT_FALSE(klasorleriHazirla());
        servisKoduAyarla("");
        json j{{"ok", true}, {"guncelleme", true}, {"surum", "2.3.0"}, {"sha256", sha256Hex("kurulum")}};
        sunucu.rota("/api/surum", [j](const TestIstek&, TestYanit& y) { y.gonder(200, j.dump()); });
    }
    void TearDown() override {
        if (bagli) ::umount2(veri.c_str(), MNT_DETACH);
    }

    unsigned long long bosAlan() const {
        struct statvfs s {};
        ::statvfs(veri.c_str(), &s);
        return static_cast<unsigned long long>(s.f_bavail) * s.f_frsize;
    }
};

// The server's body, by case: a body that never ends (no length), one cut short of its length,
// and lengths that lie (far above the limit; below what is sent).
TEST_F(KucukDiskteGuncellemeTest, SonsuzKisaVeYalanUzunluk) {
    const unsigned long long bastaBos = bosAlan();
    auto sonsuz = [](TestYanit& y) {
        for (size_t k = 0; y.yazilabildi() && k < (size_t{4} << 30); k += 65536) y.desenYaz(65536, k);
    };
    struct Durum {
        const char* ad;
        std::function<void(TestYanit&)> govde;
        long long enFazla;
        std::string hata;  // the start of the error text
        std::chrono::seconds enUzun = std::chrono::seconds(30);
    };
    const TestBasliklar ikili = {{"Content-Type", "application/octet-stream"}};
    const Durum durumlar[] = {
        {"sonsuz gövde, disk doluyor",
         [&](TestYanit& y) {
             y.basla(200, ikili);
             sonsuz(y);
         },
         guncellemeBoyutSiniri, "Güncelleme indirilemedi: dosyaya yazılamadı"},
        {"sonsuz gövde, sınır",
         [&](TestYanit& y) {
             y.basla(200, ikili);
             sonsuz(y);
         },
         4 << 20, "Güncelleme indirilemedi: dosya 4 MB sınırını aşıyor."},
        {"kısa gövde",
         [&](TestYanit& y) {
             auto b = ikili;
             b.push_back({"Content-Length", std::to_string(20 << 20)});
             y.basla(200, b);
             y.desenYaz(5 << 20);
             y.kes();
         },
         guncellemeBoyutSiniri, "Güncelleme indirme yarıda kesildi."},
        {"sınırın üstünde bildirilen uzunluk",
         [&](TestYanit& y) {
             auto b = ikili;
             b.push_back({"Content-Length", std::to_string(2LL << 30)});
             y.basla(200, b);
             sonsuz(y);
         },
         guncellemeBoyutSiniri, "Güncelleme indirilemedi: dosya 1024 MB sınırını aşıyor.", std::chrono::seconds(3)},
        {"gönderilenden kısa bildirilen uzunluk",
         [&](TestYanit& y) {
             auto b = ikili;
             b.push_back({"Content-Length", std::to_string(1 << 20)});
             y.basla(200, b);
             sonsuz(y);
         },
         guncellemeBoyutSiniri, "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı)."},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        auto govde = d.govde;
        sunucu.rota("/api/surum-indir", [govde](const TestIstek&, TestYanit& y) { govde(y); });
        auto bas = std::chrono::steady_clock::now();
        auto h = guncellemeUygula(std::chrono::seconds(60), d.enFazla);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->metin.substr(0, d.hata.size()), d.hata) << h->metin;
        EXPECT_LT(std::chrono::steady_clock::now() - bas, d.enUzun);
        EXPECT_TRUE(desenBul(veri, "guncelleme-*").empty()) << "neither the name nor the temporary file";
        // The log and the state file are all that may stay.
        EXPECT_GT(bosAlan() + (256u << 10), bastaBos) << "the disk is given back";
    }
}

}  // namespace
