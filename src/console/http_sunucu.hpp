#pragma once
// A small HTTP/1.1 server: request-head parsing, request bodies (by length or chunked) read up
// to a cap, and the per-connection loop over an abstract byte stream. The parsing and the loop
// use no socket and no OS header, so that a fuzz target can drive them from memory; the socket
// server (HttpSunucu) is built on them in http_sunucu_ag.cpp.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Basliklar = std::vector<std::pair<std::string, std::string>>;

struct IstekBasi {
    enum class Govde { Yok, Uzunluk, Parcali };

    std::string yontem;
    std::string hedef;    // the request target as sent
    std::string yol;      // the target's path, percent-decoded, without the query
    std::string otorite;  // host[:port] of an absolute target, else the Host header; empty when none
    int surumAlt = 1;     // HTTP/1.x
    Basliklar basliklar;  // names as sent
    Govde govde = Govde::Yok;
    unsigned long long uzunluk = 0;  // with Govde::Uzunluk
    bool devamBekliyor = false;      // "Expect: 100-continue"
    bool kapatIstendi = false;       // "Connection: close", or HTTP/1.0

    // The first header of that name (compared without regard to ASCII case).
    std::optional<std::string> baslik(std::string_view ad) const;
};

// Parses one request head: the request line and the header lines up to and including the empty
// line, each ending in CRLF or LF. Returns 0 and fills `bas`, or the status of the refusal
// (400, 417, 501, 505).
int istekBasiCoz(std::string_view metin, IstekBasi& bas);

namespace httpSunucuIc {
// Optional whitespace (spaces and tabs) cut from both ends, as in header values and chunk lines.
std::string_view owsKirp(std::string_view s);
}  // namespace httpSunucuIc

// The request's fields from its body: the first JSON value when it is an object (bytes after it
// are ignored), an empty object for a body of nothing but blanks, and nullopt for anything else
// (invalid or cut-off JSON, null, a list, a number), which must run nothing.
std::optional<nlohmann::json> ilkJsonNesnesi(std::string_view govde);

// A byte stream: the connection as the loop sees it.
class Akis {
public:
    using Zaman = std::chrono::steady_clock::time_point;
    virtual ~Akis() = default;
    // Up to n bytes: the count, 0 when the peer closed, -1 on failure or when the deadline passed.
    virtual long long oku(char* tampon, size_t n, std::optional<Zaman> sonAn) = 0;
    // All of it before the deadline (none = no limit); false on failure or when it passed.
    virtual bool yaz(std::string_view veri, std::optional<Zaman> sonAn) = 0;
};

// The request body as the handler reads it.
class GovdeOkuyucu {
public:
    virtual ~GovdeOkuyucu() = default;
    // At most `sinir` bytes of the body (a client waiting for "100 Continue" gets it first).
    // nullopt when the connection ended before the body, or `sinir` bytes of it, arrived.
    virtual std::optional<std::string> oku(size_t sinir) = 0;
};

struct Yanit {
    int durum = 200;
    Basliklar basliklar;  // Content-Length and Connection are added by the server
    std::string govde;
};

using IstekIsleyici = std::function<Yanit(const IstekBasi& bas, GovdeOkuyucu& govde)>;

struct HttpAyari {
    // The whole head of a request must arrive within this time from the connection's start (for
    // later requests on the connection: from the end of the previous answer).
    std::chrono::milliseconds basSuresi{10000};
    // What the handler reads of a body must arrive within this time from the end of the head.
    std::chrono::milliseconds govdeSuresi{10000};
    // Each answer must be taken by the peer within this time; the handler's own work is not timed.
    std::chrono::milliseconds yazmaSuresi{10000};
    // Connections served at once. At the cap a new connection takes the place of one that waits
    // on its peer (for a head, a body or to take an answer): the one idle longest among those not
    // making progress, else the one whose request has run longest; when every one runs a handler
    // the new one is closed at once. A client's first piece looks like a flood's partial head, so
    // the places must outlast a slow client's first pause under a flood of a few thousand a
    // second: 256 (64 lost a third of such clients).
    size_t enFazlaBaglanti = 256;
    size_t basSiniri = 1 << 20;  // a longer head is refused with 431
    // Added to every answer, also to the server's own refusals.
    Basliklar ortakBasliklar;
};

// Serves the requests of one connection in order until it closes, fails, runs out of head time
// or either side asks to close.
void baglantiyiSur(Akis& akis, const IstekIsleyici& isleyici, const HttpAyari& ayar);

// The status line's reason phrase of the codes the server uses.
std::string_view durumAciklamasi(int durum);

class Dinleyici;

// The socket server: one task accepts, one task per connection serves it (at most
// enFazlaBaglanti at once).
class HttpSunucu {
public:
    HttpSunucu(IstekIsleyici isleyici, HttpAyari ayar = {});
    ~HttpSunucu();  // durdur()
    HttpSunucu(const HttpSunucu&) = delete;
    HttpSunucu& operator=(const HttpSunucu&) = delete;

    // Starts serving on the listener (port() gives its port) in background tasks.
    void baslat(Dinleyici dinleyici);
    // Closes the listener and cuts every open connection at once; handlers that are running
    // are not waited for (their answers go nowhere). Safe to call more than once.
    void durdur();
    int port() const;
    // Connections open now (for tests).
    size_t acikBaglanti() const;

private:
    struct Ic;
    std::shared_ptr<Ic> ic;
};
