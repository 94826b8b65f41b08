// Linux: a change of TZ inside the running process takes effect at the next call.
#include <gtest/gtest.h>

#include "core/ortam.hpp"
#include "core/zaman.hpp"
#include "yanki_yardim.hpp"

// Runs the echo fixture as a child with its own TZ entry, leaving this process's zone alone,
// whereas the test below switches TZ in-process between conversions.
std::optional<std::string> bolgedeZamanMetinleri(const std::string& tz, long long an) {
    auto a = yankiAyar({"zaman", std::to_string(an)});
    a.ortam = ortamBirlestir(ortamListesi(), {"TZ=" + tz});
    auto s = yankiCalistir(a);
    EXPECT_EQ(s.cikisKodu, 0) << s.hataCikti;
    return s.cikti;
}

TEST(ZamanLinux, TzDegisikligiHemenGecerli) {
    auto an = std::chrono::system_clock::from_time_t(1741359731);
    ortamAyarla("TZ", "Europe/Istanbul");
    EXPECT_EQ(rfc3339(an), "2025-03-07T18:02:11+03:00");
    ortamAyarla("TZ", "Asia/Kolkata");
    EXPECT_EQ(rfc3339(an), "2025-03-07T20:32:11+05:30");
    EXPECT_EQ(yerelZaman(1741359731).ofsetSaniye, 19800);
    ortamAyarla("TZ", "America/New_York");
    // Noon UTC on 1 July 2025, in daylight saving time: New York is at -4 h, not its winter -5 h.
    auto y = yerelZaman(1751371200);
    EXPECT_EQ(y.ofsetSaniye, -4 * 3600);
    EXPECT_EQ(y.tm.tm_isdst, 1);
    EXPECT_EQ(y.tm.tm_wday, 2);  // a Tuesday
    // Counted from 0: January to June 2025 have 181 days.
    EXPECT_EQ(y.tm.tm_yday, 181);
}
