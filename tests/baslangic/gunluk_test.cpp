// The log: monthly files, the line form, whole lines under concurrency, silent loss.
#include "core/gunluk.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "baslangic/calistirma.hpp"
#include "core/gunluk_saat.hpp"
#include "core/klasor.hpp"

namespace {

// Exercises the log through real files in a temporary data folder that the fixture puts in the
// global veriKlasoru and takes out again afterwards. Lines go in through gunluk() and are read
// back from disk, either as exact file contents or as a list of lines. Exact contents need a fixed
// time, so that test installs a clock of its own; the others run on the system clock.
class Gunluk : public ::testing::Test {
protected:
    void SetUp() override {
        eskiVeri = veriKlasoru;
        veriKlasoru = tmp.yol();
        // The log does not create this folder itself, so without it each line written here would
        // vanish.
        ASSERT_FALSE(klasorOlustur(tmp / "gunluk"));
    }
    void TearDown() override {
        // The clock setting outlives a test, so a fake clock left in place would stamp the lines
        // of the next one.
        gunlukSaatiAyarla(nullptr);
        veriKlasoru = eskiVeri;
    }
    std::string dosya(std::string_view ay) const { return tmp / ("gunluk/" + std::string(ay) + ".log"); }
    GeciciKlasor tmp;
    std::string eskiVeri;
};

// A local time, as the settable clock of the log gives it.
SistemZamani yerel(int yil, int ay, int gun, int saat, int dakika, int saniye) {
    std::tm tm{};
    tm.tm_year = yil - 1900;
    tm.tm_mon = ay - 1;
    tm.tm_mday = gun;
    tm.tm_hour = saat;
    tm.tm_min = dakika;
    tm.tm_sec = saniye;
    // A negative value lets mktime work out whether daylight saving applies on that date; a fixed
    // 0 could shift the hour in some time zones.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::atomic<SistemZamani::rep> sahteSaat{0};
// Gives the same instant until saatKur is called again, so the stamp of a line does not depend on
// how fast the test runs.
SistemZamani sahte() { return SistemZamani(SistemZamani::duration(sahteSaat.load())); }
void saatKur(SistemZamani t) { sahteSaat = t.time_since_epoch().count(); }

TEST_F(Gunluk, SatirBicimiVeAyDegisimi) {
    gunlukSaatiAyarla(sahte);
    saatKur(yerel(2025, 3, 31, 23, 59, 58));
    gunluk("%s %s başlatıldı (%s)", "NAKRO", "2.2.0", "Debian x64");
    saatKur(yerel(2025, 3, 31, 23, 59, 59));
    gunluk("seri port açılamadı %s: %v", "/dev/ttyS0", Hata("erişim yok"));
    auto mart = dosyaOku(dosya("2025-03"));
    ASSERT_TRUE(mart);
    const std::string beklenenMart =
        "2025-03-31 23:59:58 NAKRO 2.2.0 başlatıldı (Debian x64)\n"
        "2025-03-31 23:59:59 seri port açılamadı /dev/ttyS0: erişim yok\n";
    EXPECT_EQ(*mart, beklenenMart);

    // One second after the last March line, the month in the stamp changes and the line must open
    // a new file.
    saatKur(yerel(2025, 4, 1, 0, 0, 0));
    gunluk("ayar: tam ekranda başlat = %v", true);
    saatKur(yerel(2025, 4, 1, 0, 0, 7));
    gunluk("iki\nsatırlık");  // a message's own line feed is not escaped
    EXPECT_EQ(dosyaOku(dosya("2025-04")).value_or("<yok>"),
              "2025-04-01 00:00:00 ayar: tam ekranda başlat = true\n2025-04-01 00:00:07 iki\nsatırlık\n");
    EXPECT_EQ(dosyaOku(dosya("2025-03")).value_or("<yok>"), beklenenMart) << "the old month stays as it was";
    EXPECT_EQ(girdiler(tmp / "gunluk"), (std::vector<std::string>{"2025-03.log", "2025-04.log"}));
}

TEST_F(Gunluk, GercekSaatleBuAyinDosyasi) {
    auto once = std::chrono::system_clock::now();
    gunluk("pencere kapatıldı");
    auto sonra = std::chrono::system_clock::now();
    auto satirlar = gunlukSatirlari(tmp.yol());
    ASSERT_EQ(satirlar.size(), 1u);
    // The second may turn between the two clock readings, so a stamp equal to either one is
    // accepted; the month in the file name gets the same treatment below.
    EXPECT_TRUE(satirlar[0] == gunlukZamani(once) + " pencere kapatıldı" ||
                satirlar[0] == gunlukZamani(sonra) + " pencere kapatıldı")
        << satirlar[0];
    EXPECT_TRUE(varMi(dosya(ayDamgasi(once))) || varMi(dosya(ayDamgasi(sonra))));
}

TEST_F(Gunluk, EszamanliSatirlarKarismaz) {
    constexpr int gorevler = 8, satirlar = 200;
    // Long lines, so that a write split in two would show.
    const std::string govde(3000, 'x');
    std::vector<std::thread> t;
    // g is copied because the loop changes it while the threads run; the rest is captured by
    // reference and outlives them thanks to the joins.
    for (int g = 0; g < gorevler; ++g)
        t.emplace_back([&, g] {
            for (int i = 0; i < satirlar; ++i) gunluk("görev %d satır %d %s son", g, i, govde);
        });
    for (auto& x : t) x.join();

    auto hepsi = gunlukSatirlari(tmp.yol());
    ASSERT_EQ(hepsi.size(), static_cast<size_t>(gorevler * satirlar));
    // One digit is enough for the task number, as tasks run from 0 to 7. The pattern ends in the
    // space that stands before the long body.
    const std::regex bas("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} görev (\\d) satır (\\d+) $");
    const std::string son = govde + " son";
    // The line number expected next from each task. Together with the total of 1600, an unbroken
    // count from 0 shows that no line was lost or written twice.
    std::vector<int> sonraki(gorevler, 0);
    for (const auto& s : hepsi) {
        // The long tail is compared as text: std::regex recurses per character.
        ASSERT_GT(s.size(), son.size());
        auto on = s.substr(0, s.size() - son.size());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(on, m, bas)) << on;
        ASSERT_EQ(s.substr(on.size()), son) << on;
        int g = std::stoi(m[1]);
        // Each task's lines come in its own order.
        EXPECT_EQ(std::stoi(m[2]), sonraki[g]++);
    }
}

TEST_F(Gunluk, KlasorYokkenSatirSessizceKaybolur) {
    ASSERT_FALSE(agacSil(tmp / "gunluk"));
    gunluk("yerel sunucu yeniden başlatılıyor");
    EXPECT_FALSE(varMi(tmp / "gunluk")) << "the log never makes its folder";
    ASSERT_FALSE(klasorOlustur(tmp / "gunluk"));
    gunluk("pencere kapatıldı");
    auto satirlar = gunlukSatirlari(tmp.yol());
    // Only the second message is there: the one sent while the folder was missing is not kept for
    // later.
    ASSERT_EQ(satirlar.size(), 1u);
    EXPECT_NE(satirlar[0].find("pencere kapatıldı"), std::string::npos);
}

}  // namespace
