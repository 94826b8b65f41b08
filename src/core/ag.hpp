#pragma once
// Loopback TCP: listening, accepting, connecting with a time-out, reads with a deadline.
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <string>

#include "core/hata.hpp"

using Sure = std::chrono::milliseconds;
using AnZamani = std::chrono::steady_clock::time_point;

class Soket {
public:
    Soket() = default;
    explicit Soket(long long t) : tutamac(t) {}
    ~Soket();
    Soket(Soket&& s) noexcept;
    Soket& operator=(Soket&& s) noexcept;
    bool gecerli() const { return tutamac != -1; }

    // Reads up to n bytes; 0 means the peer closed. Waits until the deadline (none = forever).
    Sonuc<size_t> oku(char* tampon, size_t n, std::optional<AnZamani> sonAn = std::nullopt);
    HataVar hepsiniYaz(std::string_view veri);
    // Shuts both directions so that a blocked read in another thread returns; the handle stays.
    void kes();
    void kapat();

private:
    long long tutamac = -1;
};

class Dinleyici {
public:
    Dinleyici() = default;
    ~Dinleyici();
    Dinleyici(Dinleyici&& d) noexcept;
    Dinleyici& operator=(Dinleyici&& d) noexcept;
    // Listens on host:port; port 0 lets the system choose.
    static Sonuc<Dinleyici> dinle(const std::string& host, int port);
    int port() const { return port_; }
    // Blocks until a connection comes or the listener is closed (error).
    Sonuc<Soket> kabul();
    // Safe from another thread: makes a waiting kabul() fail.
    void kapat();

private:
    long long tutamac = -1;
    int port_ = 0;
    struct Ic;
    std::shared_ptr<Ic> ic;
};

Sonuc<Soket> baglan(const std::string& host, int port, Sure zamanAsimi);

// Whether something accepts connections on host:port within the time-out.
bool portAcikMi(const std::string& host, int port, Sure zamanAsimi);
