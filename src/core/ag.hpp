#pragma once
// Loopback TCP: listening, accepting, connecting with a time-out, reads with a deadline.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/hata.hpp"
#include "core/tutamac.hpp"

using Sure = std::chrono::milliseconds;
using AnZamani = std::chrono::steady_clock::time_point;

namespace agIc {
// Closes a socket handle (fd on Linux, SOCKET on Windows); per platform.
bool soketKapat(long long tutamac) noexcept;
}  // namespace agIc

// A connected TCP socket. One thread owns it (reads, writes, kapat); any other thread may only
// call kes().
class Soket {
public:
    Soket() = default;
    explicit Soket(long long t) : tutamac(t) {}
    // Written out only because the flag is atomic.
    Soket(Soket&& s) noexcept;
    Soket& operator=(Soket&& s) noexcept;
    bool gecerli() const { return tutamac.gecerli(); }

    // Reads up to n bytes; 0 means the peer closed or kes() was called. Waits until the deadline
    // (none = forever); a passed deadline gives the error agZamanAsimi().
    Sonuc<size_t> oku(char* tampon, size_t n, std::optional<AnZamani> sonAn = std::nullopt);
    // Writes everything before the deadline (none = forever); a passed deadline gives the error
    // agZamanAsimi(), with part of the data possibly sent.
    HataVar hepsiniYaz(std::string_view veri, std::optional<AnZamani> sonAn = std::nullopt);
    // Shuts both directions so that a blocked read or write in another thread returns; the
    // handle stays until kapat() or the destructor.
    void kes();
    void kapat() { tutamac.kapat(); }

private:
    Tutamac<long long, agIc::soketKapat, -1LL> tutamac;
    std::atomic<bool> kesildi{false};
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
    // Safe from another thread: makes a waiting kabul() fail and frees the port once no
    // kabul() is running.
    void kapat();

private:
    int port_ = 0;
    struct Ic;  // per platform
    std::shared_ptr<Ic> ic;
};

Sonuc<Soket> baglan(const std::string& host, int port, Sure zamanAsimi);

// Whether something accepts connections on host:port within the time-out.
bool portAcikMi(const std::string& host, int port, Sure zamanAsimi);

// The error of a read or connection that ran out of time; compare with Hata::ayni.
const Hata& agZamanAsimi();

// Shared by ag.cpp and the platform files; not for use elsewhere.
namespace agIc {
enum class Neden { Reddedildi, ZamanAsimi, AdresKullanimda, Sifirlandi, Kapandi, Ulasilamiyor, Izin, Diger };
// The Turkish reason for a system error; `sistemMetni` is used for Diger.
std::string nedenMetni(Neden n, int kod, const std::string& sistemMetni);
// Milliseconds until the deadline for a poll call: -1 for none, 0 when passed.
int kalanMs(std::optional<AnZamani> sonAn);
}  // namespace agIc
