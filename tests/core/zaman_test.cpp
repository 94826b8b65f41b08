// Local-time texts of fixed moments in fixed zones. The zone is the TZ of a child that prints the
// texts, so that the platform's own zone lookup runs (under Wine the Linux TZ becomes the
// Windows zone).
#include "core/zaman.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "yanki_yardim.hpp"

// The fixture's output for "zaman AN" with TZ set to the zone; nullopt when this platform cannot
// start a child in another zone (the test is skipped then).
std::optional<std::string> bolgedeZamanMetinleri(const std::string& tz, long long an);

TEST(Zaman, SabitAnlarSabitBolgelerde) {
    struct {
        const char* tz;
        long long an;
        const char *rfc, *gunluk, *damga, *ay;
    } tablo[] = {
        {"Europe/Istanbul", 1741359731, "2025-03-07T18:02:11+03:00", "2025-03-07 18:02:11", "20250307-180211",
         "2025-03"},
        {"UTC", 1741359731, "2025-03-07T15:02:11+00:00", "2025-03-07 15:02:11", "20250307-150211", "2025-03"},
        {"Asia/Kolkata", 1741359731, "2025-03-07T20:32:11+05:30", "2025-03-07 20:32:11", "20250307-203211", "2025-03"},
        // Summer and winter time of one zone.
        {"America/New_York", 1751371200, "2025-07-01T08:00:00-04:00", "2025-07-01 08:00:00", "20250701-080000",
         "2025-07"},
        {"America/New_York", 1736942400, "2025-01-15T07:00:00-05:00", "2025-01-15 07:00:00", "20250115-070000",
         "2025-01"},
        {"America/St_Johns", 1736942400, "2025-01-15T08:30:00-03:30", "2025-01-15 08:30:00", "20250115-083000",
         "2025-01"},
        // The local day, month and year differ from UTC's.
        {"Europe/Istanbul", 1738359000, "2025-02-01T00:30:00+03:00", "2025-02-01 00:30:00", "20250201-003000",
         "2025-02"},
        {"America/New_York", 1735689599, "2024-12-31T18:59:59-05:00", "2024-12-31 18:59:59", "20241231-185959",
         "2024-12"},
    };
    for (const auto& t : tablo) {
        auto s = bolgedeZamanMetinleri(t.tz, t.an);
        if (!s) GTEST_SKIP() << "no way to start a child in another zone here";
        EXPECT_EQ(bol(*s, '\n'), (std::vector<std::string>{t.rfc, t.gunluk, t.damga, t.ay, ""})) << t.tz << " " << t.an;
    }
}

TEST(Zaman, SimdiVarsayilanDir) {
    // Without an argument the texts are of the present moment: same as now taken just before.
    for (int deneme = 0; deneme < 3; ++deneme) {
        auto once = std::chrono::system_clock::now();
        auto metin = gunlukZamani();
        if (gunlukZamani(once) == metin) {
            EXPECT_EQ(rfc3339().substr(0, 10), metin.substr(0, 10));
            EXPECT_EQ(ayDamgasi(), metin.substr(0, 7));
            return;
        }
    }
    FAIL() << "the second never stood still";
}

TEST(Zaman, YerelAlanlarOfsetleTutarli) {
    // Whatever the zone of this process: the local fields are UTC's fields of the moment moved by
    // the offset (week day and year day included).
    for (std::time_t t : {std::time_t(0), std::time_t(951782400), std::time_t(1709164800), std::time_t(1741359731),
                          std::time_t(1751371200), std::time_t(1735689599), std::time_t(4102444800)}) {
        auto y = yerelZaman(t);
        EXPECT_LE(std::abs(y.ofsetSaniye), 14 * 3600L);
        std::time_t kayik = t + y.ofsetSaniye;
        std::tm u = *std::gmtime(&kayik);
        EXPECT_EQ(y.tm.tm_year, u.tm_year) << t;
        EXPECT_EQ(y.tm.tm_mon, u.tm_mon) << t;
        EXPECT_EQ(y.tm.tm_mday, u.tm_mday) << t;
        EXPECT_EQ(y.tm.tm_hour, u.tm_hour) << t;
        EXPECT_EQ(y.tm.tm_min, u.tm_min) << t;
        EXPECT_EQ(y.tm.tm_sec, u.tm_sec) << t;
        EXPECT_EQ(y.tm.tm_wday, u.tm_wday) << t;
        EXPECT_EQ(y.tm.tm_yday, u.tm_yday) << t;
    }
}
