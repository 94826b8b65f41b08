// Serial ports and HID scales on the Windows build, under Wine.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <thread>

#include "bridge/dagitici.hpp"
#include "bridge/hid.hpp"
#include "bridge/seri.hpp"
#include "bridge/seri_ic.hpp"
#include "core/metin.hpp"
#include "sayac.hpp"

using namespace std::chrono_literals;

namespace {

std::string oku(SeriPort& p) {
    std::vector<uint8_t> b(512);
    auto n = p.oku(b);
    if (!n) return "!" + n.error().metin;
    return std::string(b.begin(), b.begin() + static_cast<long>(*n));
}

TEST(WinSeri, ListeSiraliVeTeraziYok) {
    auto l = seriPortlar();
    ASSERT_TRUE(l);
    EXPECT_TRUE(std::is_sorted(l->begin(), l->end(), [](const SeriBilgi& a, const SeriBilgi& b) {
        return a.Ad.size() != b.Ad.size() ? a.Ad.size() < b.Ad.size() : a.Ad < b.Ad;
    }));
    for (auto& b : *l) {
        EXPECT_FALSE(hidTeraziMi(b.Ad)) << b.Ad;  // Wine has no HID scale
        EXPECT_TRUE(comAdiMi(b.Ad)) << b.Ad;
    }
}

TEST(WinHid, NumaralamaBosVeTutamacSizdirmaz) {
    EXPECT_TRUE(hidTeraziler().empty());  // binds the procedures and loads their libraries
    int once = acikTutamacSayisi();
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(hidTeraziler().empty());
    EXPECT_EQ(acikTutamacSayisi(), once);
}

// The terminal side of a COM port that tests/bridge/seri_wine_test_windows.sh mapped to a
// pseudo-terminal whose other end is a loopback TCP socket.
class SeriWine : public ::testing::Test {
protected:
    // One connection for the whole suite: socat ends, and takes the terminal with it, when it ends.
    static void SetUpTestSuite() {
        const char* com = std::getenv("QUORVIN_WINE_COM");
        const char* tcp = std::getenv("QUORVIN_WINE_TCP");
        if (!com || !tcp) return;
        ad = com;
        WSADATA w;
        WSAStartup(MAKEWORD(2, 2), &w);
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<u_short>(std::atoi(tcp)));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) kes();
        BOOL bir = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bir), sizeof bir);
    }
    static void TearDownTestSuite() { kes(); }
    void SetUp() override {
        if (ad.empty()) GTEST_SKIP() << "seri_wine_test_windows.sh ile çalışır";
        ASSERT_NE(s, INVALID_SOCKET) << "socat'a bağlanılamadı";
    }
    static void kes() {
        if (s != INVALID_SOCKET) closesocket(s);
        s = INVALID_SOCKET;
    }
    static void gonder(std::string_view v) {
        ASSERT_EQ(send(s, v.data(), static_cast<int>(v.size()), 0), static_cast<int>(v.size()));
    }
    static std::string al(size_t n) {
        std::string o;
        DWORD sure = 3000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&sure), sizeof sure);
        while (o.size() < n) {
            char b[1024];
            int k = recv(s, b, sizeof b, 0);
            if (k <= 0) break;
            o.append(b, static_cast<size_t>(k));
        }
        return o;
    }
    static inline std::string ad;
    static inline SOCKET s = INVALID_SOCKET;
};

TEST_F(SeriWine, ListeAyarlarBaytlarVeKapatma) {
    auto l = seriPortlar();
    ASSERT_TRUE(l);
    std::string buyuk = ad;
    for (auto& c : buyuk) c = static_cast<char>(toupper(c));
    auto bul = std::find_if(l->begin(), l->end(), [&](const SeriBilgi& b) { return b.Ad == buyuk; });
    ASSERT_NE(bul, l->end()) << buyuk;
    EXPECT_EQ(bul->Aciklama, "Bilgisayarın seri portu");  // Wine names it \Device\SerialN

    auto p = seriAc(ad, 19200, 7, 2, "even");  // in small letters, as the page may send it
    ASSERT_TRUE(p) << p.error().metin;
    {
        // Wine lets a second unshared open through: the settings can be read back on it.
        std::wstring yol = L"\\\\.\\" + std::wstring(ad.begin(), ad.end());
        HANDLE h = CreateFileW(yol.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DCB d{};
        d.DCBlength = sizeof d;
        ASSERT_TRUE(GetCommState(h, &d));
        COMMTIMEOUTS z{};
        ASSERT_TRUE(GetCommTimeouts(h, &z));
        CloseHandle(h);
        EXPECT_EQ(d.BaudRate, 19200u);
        EXPECT_EQ(d.StopBits, TWOSTOPBITS);
        EXPECT_EQ(d.fBinary, 1u);
        EXPECT_EQ(d.fOutxCtsFlow, 0u);
        EXPECT_EQ(d.fOutX | d.fInX, 0u);
    }
    std::string hepsi;
    for (int i = 0; i < 256; ++i) hepsi.push_back(static_cast<char>(i));
    gonder(hepsi);
    std::string gelen;
    while (gelen.size() < hepsi.size()) {
        auto k = oku(**p);
        ASSERT_NE(k.substr(0, 1), "!") << k;
        gelen += k;
    }
    EXPECT_EQ(gelen, hepsi);
    std::string geri(hepsi.rbegin(), hepsi.rend());
    auto n = (*p)->yaz(std::span(reinterpret_cast<const uint8_t*>(geri.data()), geri.size()));
    ASSERT_TRUE(n) << n.error().metin;
    EXPECT_EQ(*n, 256u);
    EXPECT_EQ(al(256), geri);

    // Closed while a read waits: the read ends within its 250 ms step.
    std::string sonuc;
    std::chrono::steady_clock::time_point bitti;
    std::thread okuyan([&] {
        sonuc = oku(**p);
        bitti = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(300ms);
    auto bas = std::chrono::steady_clock::now();
    EXPECT_FALSE((*p)->kapat());
    okuyan.join();
    EXPECT_EQ(sonuc, "!kapalı");
    EXPECT_LE(bitti - bas, 300ms);  // Wine ends a timed-out read after the whole 250 ms
}

TEST_F(SeriWine, BinAcKapatDongusuTutamacVeIzlekleriGeriVerir) {
    {
        auto p = seriAc(ad, 9600, 8, 1, "none");
        ASSERT_TRUE(p) << p.error().metin;
    }
    int izlek = izlekSayisi(), tutamac = acikTutamacSayisi();
    for (int i = 0; i < 1000; ++i) {
        auto p = seriAc(ad, 9600, 8, 1, "none");
        ASSERT_TRUE(p) << i << ": " << p.error().metin;
        (*p)->kapat();
    }
    EXPECT_EQ(izlekSayisiSonunda(izlek), izlek);
    EXPECT_EQ(acikTutamacSayisi(), tutamac);
}

// The other end stops reading (the test leaves the socket alone until socat's buffers and the
// terminal's are full): a large write fails after the stall time with the count in the log, and
// neither a version request nor the lane's further writes hold up the dispatcher meanwhile.
TEST_F(SeriWine, DurganAygitaYazmaHataVerirDigerleriBeklemez) {
    std::mutex m;
    std::condition_variable cv;
    std::map<int, std::pair<nlohmann::json, std::chrono::steady_clock::time_point>> yanitlar;
    auto a = varsayilanDagiticiAyari();
    a.gonder = [&](const nlohmann::json& j) {
        std::lock_guard k(m);
        if (j.contains("n")) yanitlar[j["n"].get<int>()] = {j, std::chrono::steady_clock::now()};
        cv.notify_all();
    };
    Dagitici d(std::move(a), std::make_shared<PortTablosu>());
    auto isle = [&](const nlohmann::json& j) { d.isle(j.dump(), "", "", nullptr, nullptr); };
    auto yanit = [&](int n, std::chrono::seconds sure = 5s) {
        std::unique_lock k(m);
        cv.wait_for(k, sure, [&] { return yanitlar.count(n) > 0; });
        return yanitlar.count(n) ? yanitlar[n] : std::pair<nlohmann::json, std::chrono::steady_clock::time_point>{};
    };
    isle({{"t", "seri.ac"}, {"n", 1}, {"port", ad}});
    auto k = yanit(1).first["veri"];
    ASSERT_TRUE(k.is_number()) << yanit(1).first.dump();

    const size_t boy = 24u << 20;
    // The messages are performed on this thread one after the other: none may wait for the device.
    isle({{"t", "seri.yaz"}, {"n", 2}, {"k", k}, {"b64", base64(std::string(boy, 'U'))}});
    auto bas = std::chrono::steady_clock::now();
    for (int n = 3; n < 13; ++n) isle({{"t", "seri.yaz"}, {"n", n}, {"k", k}, {"b64", base64(std::string(1000, 'V'))}});
    isle({{"t", "surum"}, {"n", 20}});
    EXPECT_LT(yanit(20).second - bas, 300ms) << "a version request waited for the device";

    auto [y, zaman] = yanit(2, 60s);
    EXPECT_EQ(y, nlohmann::json({{"n", 2}, {"ok", false}, {"hata", "veri gönderilemedi: aygıt yanıt vermiyor"}}));
    EXPECT_GE(zaman - bas, 700ms) << "given up after the stall time, not at once";
    // Drained, the device takes the lane's next writes; the rest of the suite reads a quiet line.
    std::string gelen;
    DWORD sure = 1500;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&sure), sizeof sure);
    std::vector<char> b(1 << 16);
    for (int r; (r = recv(s, b.data(), static_cast<int>(b.size()), 0)) > 0;) gelen.append(b.data(), r);
    EXPECT_GT(gelen.size(), 0u);
    EXPECT_LT(gelen.size(), boy + 10 * 1000);
    isle({{"t", "seri.kapat"}, {"n", 30}, {"k", k}});
    EXPECT_TRUE(yanit(30).first.value("ok", false));
}

// Last, since the terminal side then goes away for good: the page's cycle through the
// dispatcher with the real device layer behind it.
TEST_F(SeriWine, SayfaDongusuVeTekKopma) {
    std::mutex m;
    std::condition_variable cv;
    std::vector<nlohmann::json> giden;
    auto a = varsayilanDagiticiAyari();
    a.gonder = [&](const nlohmann::json& j) {
        std::lock_guard k(m);
        giden.push_back(j);
        cv.notify_all();
    };
    Dagitici d(std::move(a), std::make_shared<PortTablosu>());
    const std::string adres = "http://127.0.0.1:8000/";
    auto isle = [&](const nlohmann::json& j) { d.isle(j.dump(), adres, adres, nullptr, nullptr); };
    auto bekle = [&](const std::function<bool(const nlohmann::json&)>& uygun) {
        std::unique_lock k(m);
        nlohmann::json bulunan;
        cv.wait_for(k, 5s, [&] {
            for (auto& j : giden)
                if (uygun(j)) return bulunan = j, true;
            return false;
        });
        return bulunan;
    };
    auto yanit = [&](int n) { return bekle([n](auto& j) { return j.value("n", 0) == n; }); };
    auto veri = [&](size_t n) {
        std::unique_lock k(m);
        auto topla = [&] {
            std::string s;
            for (auto& j : giden)
                if (j.value("olay", "") == "seri.veri") s += base64Coz(j["b64"].get<std::string>()).value_or("?");
            return s;
        };
        cv.wait_for(k, 5s, [&] { return topla().size() >= n; });
        return topla();
    };
    auto say = [&](const char* olay) {
        std::lock_guard k(m);
        return std::count_if(giden.begin(), giden.end(), [&](auto& j) { return j.value("olay", "") == olay; });
    };

    isle({{"t", "seri.ac"}, {"n", 1}, {"port", ad}, {"baud", 38400}, {"veri", 8}, {"dur", 2}, {"parite", "odd"}});
    auto ac = yanit(1);
    ASSERT_TRUE(ac.value("ok", false)) << ac.dump();
    gonder(std::string("tart\x00\xff", 6));
    EXPECT_EQ(veri(6), std::string("tart\x00\xff", 6));
    isle({{"t", "seri.yaz"}, {"n", 2}, {"k", ac["veri"]}, {"b64", base64("W\r\n")}});
    EXPECT_TRUE(yanit(2).value("ok", false));
    EXPECT_EQ(al(3), "W\r\n");

    // Closed by the page while its reading task waits: no "seri.kopma".
    isle({{"t", "seri.kapat"}, {"n", 3}, {"k", ac["veri"]}});
    EXPECT_TRUE(yanit(3).value("ok", false));
    isle({{"t", "seri.ac"}, {"n", 4}, {"port", ad}});
    auto ac2 = yanit(4);
    ASSERT_TRUE(ac2.value("ok", false)) << ac2.dump();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(say("seri.kopma"), 0);

    // socat closes the pseudo-terminal's master soon after its socket ends: one "seri.kopma".
    kes();
    auto kopma = bekle([](auto& j) { return j.value("olay", "") == "seri.kopma"; });
    EXPECT_EQ(kopma.value("k", int64_t(0)), ac2["veri"].get<int64_t>());
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(say("seri.kopma"), 1);
}

}  // namespace
