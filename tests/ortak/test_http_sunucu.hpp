#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, built on the system's own sockets
// (core/ag.hpp). It stands in for remote hosts (vendor API, download hosts, any web server a
// test needs) and lets a route shape every byte of its answer: with or without Content-Length,
// chunked, redirects, a stall before the headers, a trickling body, a body cut short, large
// generated bodies.
//
//   TestHttpSunucu sunucu;                       // listens at once on a port the system chose
//   sunucu.rota("/merhaba", [](const TestIstek& i, TestYanit& y) {
//       y.gonder(200, "selam", {{"Content-Type", "text/plain"}});
//   });
//   auto url = sunucu.adres("/merhaba");         // "http://127.0.0.1:PORT/merhaba"
//   ...
//   sunucu.istekler();                           // every request received, in order
//
// Threads: one thread accepts, one thread serves each connection; routes run on the
// connection's thread, so a route may block (bekle, damlat) without holding up other
// requests. A connection is kept alive after a complete answer of known length (gonder,
// parcali, yonlendir; basla with a Content-Length whose bytes were all written; basla with
// chunked coding ended by parcaBitir) unless the request asked for "Connection: close"; any
// other way out of a route closes it. A route that writes nothing just closes the connection.
//
// Stopping (durdur or the destructor) closes the listener, wakes every bekle/damlat, cuts
// every connection and joins every thread, so a stalled route never outlives the test.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/ag.hpp"

// Header lines of an answer, written in this order with this spelling.
using TestBasliklar = std::vector<std::pair<std::string, std::string>>;

struct TestIstek {
    std::string Yontem;                            // "GET", "POST", ...
    std::string Hedef;                             // the request target as sent: "/yol?a=1"
    std::string Yol;                               // Hedef without the query
    std::string Sorgu;                             // the query without "?"
    std::string Surum;                             // "HTTP/1.1"
    std::map<std::string, std::string> Basliklar;  // names in lower case; a repeated name keeps the last
    std::string Govde;                             // the whole body (Content-Length or chunked)
    int Baglanti = 0;                              // number of the connection it came on (1, 2, ...)

    std::string baslik(const std::string& adKucuk) const {
        auto it = Basliklar.find(adKucuk);
        return it == Basliklar.end() ? std::string() : it->second;
    }
};

class TestHttpSunucu;

// The answer side of one request, handed to the route.
class TestYanit {
public:
    // Whole answers. gonder sets Content-Length; parcali uses chunked transfer coding;
    // uzunluksuz sends no length and closes the connection to end the body.
    void gonder(int durum, std::string_view govde = {}, const TestBasliklar& basliklar = {});
    void parcali(int durum, const std::vector<std::string>& parcalar, const TestBasliklar& basliklar = {});
    void uzunluksuz(int durum, std::string_view govde, const TestBasliklar& basliklar = {});
    // A redirect (301, 302, 303, 307, 308) to `konum` with an empty body.
    void yonlendir(int durum, std::string_view konum);

    // Building blocks for answers that misbehave.
    // The status line and the given headers (nothing is added), then the blank line.
    void basla(int durum, const TestBasliklar& basliklar = {});
    // Raw bytes as they are.
    void yaz(std::string_view veri);
    // One chunk of a chunked body; parcaBitir() writes the last chunk.
    void parca(std::string_view veri);
    void parcaBitir();
    // `n` bytes of testDeseni from offset `bas`, written in 64 KiB blocks.
    void desenYaz(size_t n, size_t bas = 0);
    // Writes `veri` in pieces of `parcaBoyu` bytes with `aralik` between them (a slow peer).
    // Stops early when the server stops or the peer went away.
    void damlat(std::string_view veri, size_t parcaBoyu, std::chrono::milliseconds aralik);
    // Sleeps up to `sure`; false when it was cut short because the server stops.
    bool bekle(std::chrono::milliseconds sure);
    // Drops the connection now (a body cut short, an answer never finished).
    void kes();

    // Whether every write so far reached the socket (false once the peer went away).
    bool yazilabildi() const { return !yazmaHatasi; }
    // Whether the answer is complete and the connection may serve the next request.
    bool tamam() const {
        return !kesildi && !yazmaHatasi && (tamam_ || (beklenenGovde >= 0 && yazilanGovde == beklenenGovde));
    }

private:
    friend class TestHttpSunucu;
    TestYanit(TestHttpSunucu& s, Soket& k) : sunucu(s), soket(k) {}
    void basliklarIle(int durum, const TestBasliklar& basliklar, const std::string& ek);
    TestHttpSunucu& sunucu;
    Soket& soket;
    bool yazmaHatasi = false;
    bool kesildi = false;
    bool tamam_ = false;
    bool basYazildi = false;
    long long beklenenGovde = -1;  // Content-Length given to basla
    long long yazilanGovde = 0;    // bytes written after the head
};

using TestRota = std::function<void(const TestIstek&, TestYanit&)>;

class TestHttpSunucu {
public:
    // Listens on 127.0.0.1 at `port`, or at a port the system chose for 0 (a server that comes
    // back takes the port of one stopped before); throws std::runtime_error on failure.
    explicit TestHttpSunucu(int port = 0) : TestHttpSunucu("127.0.0.1", port) {}
    // The same on `host`, a loopback address (127.0.0.2 stands for another site).
    explicit TestHttpSunucu(std::string host, int port = 0);
    ~TestHttpSunucu();
    TestHttpSunucu(const TestHttpSunucu&) = delete;
    TestHttpSunucu& operator=(const TestHttpSunucu&) = delete;

    int port() const { return port_; }
    // "http://HOST:PORT" followed by `yol`.
    std::string adres(std::string_view yol = "/") const;

    // The route for an exact path (the query is not part of it). May be called at any time.
    void rota(const std::string& yol, TestRota r);
    // The route for every path that has none; without it such requests get 404.
    void varsayilan(TestRota r);

    // Every request received so far, in order (a copy).
    std::vector<TestIstek> istekler() const;
    // Connections accepted so far.
    int baglantiSayisi() const { return baglantilar_.load(); }

    // Stops everything (see above); idempotent.
    void durdur();
    bool durduMu() const;

private:
    friend class TestYanit;
    struct Baglanti {
        std::mutex kilit;  // guards `soket` between its thread (closes it) and durdur (cuts it)
        Soket soket;
        std::thread is;
    };
    void kabulDongusu();
    void hizmet(Baglanti& b, int sira);
    bool bekle(std::chrono::milliseconds sure);

    Dinleyici dinleyici;
    std::string host_;
    int port_ = 0;
    std::thread kabulci;
    mutable std::mutex kilit;
    std::condition_variable durKosulu;
    bool duruyor = false;
    std::map<std::string, TestRota> rotalar;
    TestRota varsayilanRota;
    std::vector<TestIstek> gelenler;
    std::list<Baglanti> acik;
    std::atomic<int> baglantilar_{0};
};

// The byte at offset `i` of the endless test pattern (a hash of the offset): a lost, doubled or
// moved block of a large body shows.
inline char desenBayti(size_t i) {
    unsigned long long x = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return static_cast<char>(x >> 24);
}
// `n` bytes of the pattern from offset `bas`.
std::string testDeseni(size_t n, size_t bas = 0);
