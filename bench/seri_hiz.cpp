// A pseudo-terminal pushing data into an open port, through the reading loop to the page's
// events (base64, JSON, the page-script runner), against a 115 200-baud line and against a
// bare read of the same terminal. Linux build; needs root for the device link.
//   seri_hiz [MiB] [latency samples]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/kopru.hpp"
#include "bridge/seri.hpp"
#include "core/metin.hpp"
#include "core/sayfa.hpp"

using saat = std::chrono::steady_clock;

namespace {

// What the page receives: bytes carried by the events, and when the last event arrived.
std::mutex m;
std::condition_variable cv;
size_t gelenBayt = 0;
saat::time_point sonOlay;

void sayfaKoşucusu(const std::string& betik) {
    // The base64 text lies between "b64":" and the next quote; its length gives the bytes.
    auto a = betik.find("\"b64\":\"");
    if (a == std::string::npos) return;
    a += 7;
    auto b = betik.find('"', a);
    size_t n = (b - a) / 4 * 3;
    if (b >= 2 && betik[b - 1] == '=') --n;
    if (b >= 2 && betik[b - 2] == '=') --n;
    std::lock_guard k(m);
    gelenBayt += n;
    sonOlay = saat::now();
    cv.notify_all();
}

// The reading loop of an open port as the bridge runs it: one 512-byte buffer, one event per read.
void okumaDongusu(SeriPort& p) {
    std::vector<uint8_t> b(512);
    while (true) {
        auto n = p.oku(b);
        if (!n) return;
        sayfayaGonder({{"olay", "seri.veri"},
                       {"k", 1},
                       {"b64", base64(std::string_view(reinterpret_cast<const char*>(b.data()), *n))}});
    }
}

bool bekle(size_t hedef, std::chrono::seconds sure) {
    std::unique_lock k(m);
    return cv.wait_for(k, sure, [&] { return gelenBayt >= hedef; });
}

double yuzdelik(std::vector<double> v, double y) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(y * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int ornek = argc > 2 ? std::atoi(argv[2]) : 2000;

    int usta = -1, alt = -1;
    if (openpty(&usta, &alt, nullptr, nullptr, nullptr) != 0) return std::perror("openpty"), 1;
    std::string altYol = ttyname(alt);
    close(alt);
    termios t{};
    tcgetattr(usta, &t);
    cfmakeraw(&t);
    tcsetattr(usta, TCSANOW, &t);
    std::string ad = "/dev/ttyUSB8" + std::to_string(getpid() % 100000);
    unlink(ad.c_str());
    if (symlink(altYol.c_str(), ad.c_str()) != 0) return std::perror("symlink"), 1;

    SayfaBaglantisi sayfa;
    sayfa.betikCalistir = [](const std::string& b) {
        sayfaKoşucusu(b);
        return true;
    };
    sayfaBaglantisiKur(std::move(sayfa));
    auto p = seriAc(ad, 115200, 8, 1, "none");
    if (!p) return std::fprintf(stderr, "seriAc: %s\n", p.error().metin.c_str()), unlink(ad.c_str()), 1;
    std::thread okuyan([&] { okumaDongusu(**p); });

    // Throughput: the terminal writes as fast as the pty takes it.
    const size_t toplam = mib << 20;
    std::vector<char> parca(64 << 10, 'x');
    auto bas = saat::now();
    for (size_t yazilan = 0; yazilan < toplam;) {
        ssize_t n = write(usta, parca.data(), std::min(parca.size(), toplam - yazilan));
        if (n > 0) yazilan += static_cast<size_t>(n);
    }
    if (!bekle(toplam, std::chrono::seconds(120))) return std::fprintf(stderr, "veri eksik\n"), 1;
    double sn = std::chrono::duration<double>(sonOlay - bas).count();
    double hiz = static_cast<double>(toplam) / sn;
    const double hat = 115200.0 / 10;  // 8N1: ten bits a byte

    // Latency: one 16-byte write at a time, to its event, beside a bare poll + read of the
    // same terminal's slave (what any reader pays) in alternating blocks.
    std::vector<double> bizim, cipli;
    std::string on(16, 'y');
    int ciplak = open(altYol.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);  // root passes the exclusive mode
    for (int blok = 0; blok < 10; ++blok) {
        for (int i = 0; i < ornek / 10; ++i) {
            size_t hedef;
            {
                std::lock_guard k(m);
                hedef = gelenBayt + on.size();
            }
            auto t0 = saat::now();
            if (write(usta, on.data(), on.size()) != static_cast<ssize_t>(on.size())) return 1;
            if (!bekle(hedef, std::chrono::seconds(5))) return std::fprintf(stderr, "olay gelmedi\n"), 1;
            bizim.push_back(std::chrono::duration<double, std::milli>(sonOlay - t0).count());
        }
        // The port must not compete for the bytes: close it for the bare block, open it again after.
        (*p)->kapat();
        okuyan.join();
        for (int i = 0; i < ornek / 10; ++i) {
            auto t0 = saat::now();
            if (write(usta, on.data(), on.size()) != static_cast<ssize_t>(on.size())) return 1;
            size_t alinan = 0;
            char b[512];
            while (alinan < on.size()) {
                pollfd pf{ciplak, POLLIN, 0};
                poll(&pf, 1, 250);
                ssize_t n = read(ciplak, b, sizeof b);
                if (n > 0) alinan += static_cast<size_t>(n);
            }
            cipli.push_back(std::chrono::duration<double, std::milli>(saat::now() - t0).count());
        }
        p = seriAc(ad, 115200, 8, 1, "none");
        if (!p) return std::fprintf(stderr, "seriAc: %s\n", p.error().metin.c_str()), 1;
        okuyan = std::thread([&] { okumaDongusu(**p); });
    }
    (*p)->kapat();
    okuyan.join();
    close(ciplak);
    close(usta);
    unlink(ad.c_str());

    std::printf("akış: %zu MiB, %.3f s, %.1f MB/s = %.0f × 115 200 baud (%.0f B/s)\n", mib, sn, hiz / 1e6, hiz / hat,
                hat);
    std::printf(
        "gecikme (%d örnek, 16 bayt): olaya kadar p50 %.3f ms p99 %.3f ms; çıplak okuma p50 %.3f ms p99 %.3f ms\n",
        static_cast<int>(bizim.size()), yuzdelik(bizim, 0.5), yuzdelik(bizim, 0.99), yuzdelik(cipli, 0.5),
        yuzdelik(cipli, 0.99));
    std::printf("eklenen p99: %.3f ms (hedef < 5 ms); hız oranı %.0f (hedef >= 100)\n",
                yuzdelik(bizim, 0.99) - yuzdelik(cipli, 0.99), hiz / hat);
    return 0;
}
