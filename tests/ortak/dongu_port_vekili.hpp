#pragma once
// Stand-in for a device port: what is written comes back to be read (a loop-back plug), bytes
// can be pushed from the "device", and the device can be pulled out. Header only, so tests of any
// room and the fixtures can use it against the port interface.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/seri.hpp"

class DonguPortVekili : public SeriPort {
public:
    Sonuc<size_t> oku(std::span<uint8_t> tampon) override {
        std::unique_lock k(kilit);
        kosul.wait(k, [&] { return kapali || kopma || !bekleyen.empty(); });
        if (kapali) return hataDon("kapalı");
        if (bekleyen.empty()) return hataDon(*kopma);
        size_t n = std::min(tampon.size(), bekleyen.size());
        for (size_t i = 0; i < n; ++i) {
            tampon[i] = static_cast<uint8_t>(bekleyen.front());
            bekleyen.pop_front();
        }
        return n;
    }
    Sonuc<size_t> yaz(std::span<const uint8_t> b) override {
        std::lock_guard k(kilit);
        if (kapali) return hataDon("kapalı");
        if (yazmaHatasi) return hataDon(*yazmaHatasi);
        yazilan.append(reinterpret_cast<const char*>(b.data()), b.size());
        if (yanki) bekleyen.insert(bekleyen.end(), b.begin(), b.end());
        kosul.notify_all();
        return b.size();
    }
    HataVar kapat() override {
        std::lock_guard k(kilit);
        kapali = true;
        ++kapatma;
        kosul.notify_all();
        return std::nullopt;
    }

    // Bytes from the device, as if it had sent them.
    void gelen(std::string_view b) {
        std::lock_guard k(kilit);
        bekleyen.insert(bekleyen.end(), b.begin(), b.end());
        kosul.notify_all();
    }
    // The device is pulled out: reads fail with this text once the pending bytes are read.
    void kopar(std::string hata) {
        std::lock_guard k(kilit);
        kopma = std::move(hata);
        kosul.notify_all();
    }
    void yazmaHatasiVer(std::string hata) {
        std::lock_guard k(kilit);
        yazmaHatasi = std::move(hata);
    }
    std::string yazilanlar() {
        std::lock_guard k(kilit);
        return yazilan;
    }
    int kapatmaSayisi() {
        std::lock_guard k(kilit);
        return kapatma;
    }

    bool yanki = true;

private:
    std::mutex kilit;
    std::condition_variable kosul;
    std::deque<char> bekleyen;
    std::string yazilan;
    std::optional<std::string> kopma;
    std::optional<std::string> yazmaHatasi;
    bool kapali = false;
    int kapatma = 0;
};
