#pragma once
// A pseudo-terminal standing for a serial device in tests (root only: the link is made in /dev).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

// The terminal side of a port: the pty's master, with its slave linked as <onek><pid>.
class PtyHatti {
public:
    // `onek` and this process's number name the link, so that suites running beside this one never meet it.
    explicit PtyHatti(const std::string& onek) {
        int s = -1;
        if (openpty(&usta, &s, nullptr, nullptr, nullptr) != 0) return;
        altYol = ttyname(s);
        close(s);  // the port opens the slave itself
        termios t{};
        tcgetattr(usta, &t);
        cfmakeraw(&t);
        tcsetattr(usta, TCSANOW, &t);
        ad = onek + std::to_string(getpid() % 100000);
        unlink(ad.c_str());
        if (symlink(altYol.c_str(), ad.c_str()) != 0) ad.clear();
    }
    ~PtyHatti() {
        if (!ad.empty()) unlink(ad.c_str());
        ustayiKapat();
    }
    bool hazir() const { return usta >= 0 && !ad.empty(); }
    void yaz(std::string_view s) { ASSERT_EQ(write(usta, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    // What the port wrote, waiting up to `sure` for `n` bytes.
    std::string oku(size_t n, std::chrono::milliseconds sure = std::chrono::seconds(2)) {
        std::string o;
        auto son = std::chrono::steady_clock::now() + sure;
        while (o.size() < n && std::chrono::steady_clock::now() < son) {
            pollfd p{usta, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            // No more than asked: what the device sends next stays for the next read.
            char b[4096];
            ssize_t k = read(usta, b, std::min(sizeof b, n - o.size()));
            if (k > 0) o.append(b, static_cast<size_t>(k));
        }
        return o;
    }
    void ustayiKapat() {
        if (usta >= 0) close(usta);
        usta = -1;
    }
    std::string ad, altYol;
    int usta = -1;
};
