// Serial ports on Linux end to end: a pseudo-terminal linked where a USB converter would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "bridge/dagitici.hpp"
#include "bridge/seri.hpp"
#include "core/metin.hpp"
#include "ortak/pty_hatti_linux.hpp"
#include "sayac.hpp"

using namespace std::chrono_literals;

namespace {

std::string oku(SeriPort& p) {
    std::vector<uint8_t> b(512);
    auto n = p.oku(b);
    if (!n) return "!" + n.error().metin;
    return std::string(b.begin(), b.begin() + static_cast<long>(*n));
}

class SeriLinux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hat.hazir()) GTEST_SKIP() << "/dev altında bağlantı kurulamadı (root gerekir)";
    }
    PtyHatti hat{"/dev/ttyUSB9"};
};

TEST_F(SeriLinux, ListeBulurAyarlarUygulanirBaytlarIkiYondeGecer) {
    auto liste = seriPortlar();
    ASSERT_TRUE(liste);
    auto bul = std::find_if(liste->begin(), liste->end(), [&](const SeriBilgi& b) { return b.Ad == hat.ad; });
    ASSERT_NE(bul, liste->end());
    EXPECT_EQ(bul->Aciklama, "Seri port");  // the kernel knows no driver for a pty
    ASSERT_TRUE(std::is_sorted(liste->begin(), liste->end(), [](const SeriBilgi& a, const SeriBilgi& b) {
        return a.Ad.size() != b.Ad.size() ? a.Ad.size() < b.Ad.size() : a.Ad < b.Ad;
    }));

    // By its short name, with the page's settings.
    auto p = seriAc(hat.ad.substr(5), 19200, 7, 2, "odd");
    ASSERT_TRUE(p) << p.error().metin;
    {
        // Root passes the exclusive mode, so the settings can be read on a second descriptor.
        int f = open(hat.altYol.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(f, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(f, &t), 0);
        close(f);
        EXPECT_EQ(cfgetospeed(&t), B19200);
        EXPECT_EQ(cfgetispeed(&t), B19200);
        // A pty forces eight data bits without parity whatever it is given; the rest it keeps.
        EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB | CRTSCTS), tcflag_t(PARODD | CSTOPB));
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }
    // Every byte value passes both ways.
    std::string hepsi;
    for (int i = 0; i < 256; ++i) hepsi.push_back(static_cast<char>(i));
    hat.yaz(hepsi);
    std::string gelen;
    while (gelen.size() < hepsi.size()) {
        auto s = oku(**p);
        ASSERT_NE(s.substr(0, 1), "!") << s;
        gelen += s;
    }
    EXPECT_EQ(gelen, hepsi);
    std::vector<uint8_t> giden(hepsi.rbegin(), hepsi.rend());
    auto n = (*p)->yaz(giden);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 256u);
    EXPECT_EQ(hat.oku(256), std::string(hepsi.rbegin(), hepsi.rend()));
    EXPECT_FALSE((*p)->kapat());
    EXPECT_FALSE((*p)->kapat());
    EXPECT_EQ(oku(**p), "!kapalı");
    auto y = (*p)->yaz(giden);
    ASSERT_FALSE(y);
    EXPECT_EQ(y.error().metin, "kapalı");
}

TEST_F(SeriLinux, YalnizcaListedekiAdlarAcilir) {
    // The pty's own path, other devices and other paths are not ports of the list.
    for (std::string ad : {hat.altYol, std::string("/dev/null"), std::string("/dev/tty"), std::string("/etc/passwd"),
                           "/dev/../" + hat.ad.substr(5), std::string("COM1"), std::string("ttyS")}) {
        auto p = seriAc(ad, 9600, 8, 1, "none");
        ASSERT_FALSE(p) << ad;
        EXPECT_EQ(p.error().metin, "geçersiz port") << ad;
    }
    auto p = seriAc(hat.ad, 9600, 8, 1, "none");
    EXPECT_TRUE(p);
}

TEST_F(SeriLinux, TermiosunKuramadigiHizAcikHatayiVerir) {
    auto p = seriAc(hat.ad, 14400, 8, 1, "none");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, "baud hızı 14400 bu sistemde kurulamaz");
    // The descriptor was not kept: the port opens at once with a rate termios knows.
    auto q = seriAc(hat.ad, 115200, 8, 1, "none");
    ASSERT_TRUE(q) << q.error().metin;
}

TEST_F(SeriLinux, IkinciAcmaBasarisizOlurKapatinceYenidenAcilir) {
    auto p = seriAc(hat.ad, 9600, 8, 1, "none");
    ASSERT_TRUE(p);
    auto q = seriAc(hat.ad, 9600, 8, 1, "none");
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error().metin, "port kullanımda (başka bir bağlantı açık)");
    EXPECT_FALSE((*p)->kapat());
    auto r = seriAc(hat.ad, 9600, 8, 1, "none");
    EXPECT_TRUE(r);
}

TEST_F(SeriLinux, KapatBekleyenOkumayiBitirirUcKapanincaTekHata) {
    auto p = seriAc(hat.ad, 9600, 8, 1, "none");
    ASSERT_TRUE(p);
    std::string sonuc;
    std::chrono::steady_clock::time_point bitti;
    std::thread okuyan([&] {
        sonuc = oku(**p);
        bitti = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(300ms);  // the read is waiting
    auto bas = std::chrono::steady_clock::now();
    EXPECT_FALSE((*p)->kapat());
    okuyan.join();
    EXPECT_EQ(sonuc, "!kapalı");
    EXPECT_LT(bitti - bas, 250ms);

    // The terminal side goes away: the waiting read fails (a hung-up tty reads as empty).
    auto q = seriAc(hat.ad, 9600, 8, 1, "none");
    ASSERT_TRUE(q);
    std::thread okuyan2([&] { sonuc = oku(**q); });
    std::this_thread::sleep_for(100ms);
    hat.ustayiKapat();
    okuyan2.join();
    EXPECT_EQ(sonuc, "!aygıtın bağlantısı kesildi");
    EXPECT_FALSE((*q)->kapat());
}

TEST_F(SeriLinux, BinAcKapatDongusuIzlekVeTanimlayicilariGeriVerir) {
    {
        auto isinma = seriAc(hat.ad, 9600, 8, 1, "none");
        ASSERT_TRUE(isinma);
    }
    int izlek = izlekSayisi(), fd = acikTutamacSayisi();
    for (int i = 0; i < 1000; ++i) {
        auto p = seriAc(hat.ad, 9600, 8, 1, "none");
        ASSERT_TRUE(p) << i << ": " << p.error().metin;
        if (i % 100 == 0) {
            // Now and then with a read waiting on another thread while the port closes.
            std::thread t([&] { oku(**p); });
            std::this_thread::sleep_for(5ms);
            (*p)->kapat();
            t.join();
        } else {
            (*p)->kapat();
        }
    }
    EXPECT_EQ(izlekSayisiSonunda(izlek), izlek);
    EXPECT_EQ(acikTutamacSayisi(), fd);
}

// The same cycle through the page's dispatcher, with the real device layer behind it.
class SeriSayfa : public SeriLinux {
protected:
    void SetUp() override {
        SeriLinux::SetUp();
        if (IsSkipped()) return;
        auto a = varsayilanDagiticiAyari();
        a.gonder = [this](const nlohmann::json& j) {
            std::lock_guard k(m);
            giden.push_back(j);
            cv.notify_all();
        };
        d = std::make_unique<Dagitici>(std::move(a), std::make_shared<PortTablosu>());
    }
    void isle(const nlohmann::json& ileti) { d->isle(ileti.dump(), ADRES, ADRES, nullptr, nullptr); }
    // Waits until a message that `uygun` accepts has arrived, and gives it.
    nlohmann::json bekle(const std::function<bool(const nlohmann::json&)>& uygun, std::chrono::milliseconds sure = 3s) {
        std::unique_lock k(m);
        nlohmann::json bulunan;
        cv.wait_for(k, sure, [&] {
            for (auto& j : giden)
                if (uygun(j)) return bulunan = j, true;
            return false;
        });
        return bulunan;
    }
    int say(const char* olay) {
        std::lock_guard k(m);
        return static_cast<int>(
            std::count_if(giden.begin(), giden.end(), [&](auto& j) { return j.value("olay", "") == olay; }));
    }
    // The bytes of every "seri.veri" so far; with `sure`, waits until there are `n` of them.
    std::string gelenVeri(size_t n = 0, std::chrono::milliseconds sure = 0ms) {
        std::unique_lock k(m);
        auto topla = [&] {
            std::string s;
            for (auto& j : giden)
                if (j.value("olay", "") == "seri.veri") s += base64Coz(j["b64"].get<std::string>()).value_or("?");
            return s;
        };
        cv.wait_for(k, sure, [&] { return topla().size() >= n; });
        return topla();
    }
    static constexpr const char* ADRES = "http://127.0.0.1:8000/";
    std::mutex m;
    std::condition_variable cv;
    std::vector<nlohmann::json> giden;
    std::unique_ptr<Dagitici> d;
};

TEST_F(SeriSayfa, AcVeriYazKapatVeKopma) {
    isle({{"t", "seri.liste"}, {"n", 1}});
    auto liste = bekle([](auto& j) { return j.value("n", 0) == 1; });
    ASSERT_TRUE(liste["ok"].get<bool>());
    EXPECT_NE(liste["veri"].dump().find(hat.ad), std::string::npos);

    isle({{"t", "seri.ac"}, {"n", 2}, {"port", hat.ad}, {"baud", 115200}});
    auto ac = bekle([](auto& j) { return j.value("n", 0) == 2; });
    ASSERT_TRUE(ac["ok"].get<bool>()) << ac.dump();
    int64_t k = ac["veri"].get<int64_t>();

    hat.yaz(std::string("tart\x00\xff", 6));
    EXPECT_EQ(gelenVeri(6, 3s), std::string("tart\x00\xff", 6));
    isle({{"t", "seri.yaz"}, {"n", 3}, {"k", k}, {"b64", base64("W\r\n")}});
    EXPECT_TRUE(bekle([](auto& j) { return j.value("n", 0) == 3; })["ok"].get<bool>());
    EXPECT_EQ(hat.oku(3), "W\r\n");

    // Closed by the page: the reading task ends without a word, and the port opens again at once.
    isle({{"t", "seri.kapat"}, {"n", 4}, {"k", k}});
    EXPECT_TRUE(bekle([](auto& j) { return j.value("n", 0) == 4; })["ok"].get<bool>());
    isle({{"t", "seri.ac"}, {"n", 5}, {"port", hat.ad}});
    auto ac2 = bekle([](auto& j) { return j.value("n", 0) == 5; });
    ASSERT_TRUE(ac2["ok"].get<bool>()) << ac2.dump();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(say("seri.kopma"), 0);

    // The terminal goes away: exactly one "seri.kopma", for the open handle.
    hat.ustayiKapat();
    auto kopma = bekle([](auto& j) { return j.value("olay", "") == "seri.kopma"; });
    EXPECT_EQ(kopma.value("k", int64_t(0)), ac2["veri"].get<int64_t>());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(say("seri.kopma"), 1);
    isle({{"t", "seri.yaz"}, {"n", 6}, {"k", ac2["veri"]}, {"b64", "eA=="}});
    EXPECT_EQ(bekle([](auto& j) { return j.value("n", 0) == 6; }).value("hata", ""), "InvalidStateError: port kapalı");
}

}  // namespace
