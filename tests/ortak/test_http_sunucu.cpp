/*
 * Accepts connections on one thread and serves each on its own: hizmet reads a request with
 * istekOku, records it, picks the route and hands it a TestYanit that writes straight to the
 * socket. Whether the connection then takes another request depends on TestYanit::tamam, the
 * request's own wishes and the stop flag. The server's `kilit` guards routes, recorded requests
 * and `duruyor`, while each connection's own lock covers closing its socket. durdur sets the flag,
 * wakes waiting routes, ends the accepting thread and only then cuts and joins the connections.
 */
#include "ortak/test_http_sunucu.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "core/bicim.hpp"
#include "core/metin.hpp"

namespace {

// Limit (1 MiB) on buffered bytes in which the end of a head or line has not been found; it does
// not bound bodies.
constexpr size_t enFazlaBas = 1 << 20;

const char* durumAdi(int d) {
    switch (d) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Durum";
    }
}

// Reads from the connection into `birikim` until it holds at least `n` bytes.
bool enAz(Soket& s, std::string& birikim, size_t n) {
    char tampon[16384];
    while (birikim.size() < n) {
        auto k = s.oku(tampon, sizeof tampon);
        if (!k || *k == 0) return false;
        birikim.append(tampon, *k);
    }
    return true;
}

// Takes one line ending in CRLF from the connection.
std::optional<std::string> satir(Soket& s, std::string& birikim) {
    for (;;) {
        auto p = birikim.find("\r\n");
        if (p != std::string::npos) {
            std::string o = birikim.substr(0, p);
            birikim.erase(0, p + 2);
            return o;
        }
        // Asking for one byte more than is held forces at least one new read.
        if (birikim.size() > enFazlaBas || !enAz(s, birikim, birikim.size() + 1)) return std::nullopt;
    }
}

// Digits followed by other text still give the number ("12x" gives 12); no leading digit or a
// value too large for size_t gives nullopt.
std::optional<size_t> sayi(std::string_view m, int taban = 10) {
    size_t n = 0;
    auto [son, hata] = std::from_chars(m.data(), m.data() + m.size(), n, taban);
    if (hata != std::errc() || son == m.data()) return std::nullopt;
    return n;
}

// One request head and body; nullopt when the peer closed or sent something unreadable.
std::optional<TestIstek> istekOku(Soket& s, std::string& birikim) {
    size_t son;
    for (;;) {
        son = birikim.find("\r\n\r\n");
        if (son != std::string::npos) break;
        if (birikim.size() > enFazlaBas || !enAz(s, birikim, birikim.size() + 1)) return std::nullopt;
    }
    std::string bas = birikim.substr(0, son);
    birikim.erase(0, son + 4);
    // Splitting at '\n' leaves the '\r' on the lines, so the parts are trimmed before use.
    auto satirlar = bol(bas, '\n');
    if (satirlar.empty()) return std::nullopt;
    TestIstek i;
    auto ilk = bol(kirp(satirlar[0]), ' ');
    if (ilk.size() != 3) return std::nullopt;
    i.Yontem = ilk[0];
    i.Hedef = ilk[1];
    i.Surum = ilk[2];
    auto soru = i.Hedef.find('?');
    // For "/yol?a=1" `soru` is 4, giving "/yol" and "a=1"; without a '?' it is npos and substr
    // takes the whole target.
    i.Yol = i.Hedef.substr(0, soru);
    if (soru != std::string::npos) i.Sorgu = i.Hedef.substr(soru + 1);
    for (size_t k = 1; k < satirlar.size(); ++k) {
        auto iki = satirlar[k].find(':');
        if (iki == std::string::npos) continue;
        i.Basliklar[kucukHarf(kirp(satirlar[k].substr(0, iki)))] = kirp(satirlar[k].substr(iki + 1));
    }
    // Such a client may hold its body back until it gets this interim answer, so it goes out
    // before the body is read. hepsiniYaz yields a true value on failure.
    if (kucukHarf(i.baslik("expect")) == "100-continue" && s.hepsiniYaz("HTTP/1.1 100 Continue\r\n\r\n"))
        return std::nullopt;
    // Chunked coding is tested first, so a Content-Length beside it is ignored.
    if (kucukHarf(i.baslik("transfer-encoding")).find("chunked") != std::string::npos) {
        for (;;) {
            auto boy = satir(s, birikim);
            if (!boy) return std::nullopt;
            // The size is hexadecimal and may carry an extension: "1a;x=1" gives 26.
            auto n = sayi(kirp(boy->substr(0, boy->find(';'))), 16);
            if (!n) return std::nullopt;
            if (*n == 0) {
                // Trailer lines up to the blank one.
                for (;;) {
                    auto t = satir(s, birikim);
                    if (!t) return std::nullopt;
                    if (t->empty()) break;
                }
                break;
            }
            // The 2 is the CRLF that closes each chunk: for a 5-byte chunk 7 bytes are awaited and
            // erased, but 5 are kept.
            if (!enAz(s, birikim, *n + 2)) return std::nullopt;
            i.Govde.append(birikim, 0, *n);
            birikim.erase(0, *n + 2);
        }
    } else if (auto uz = i.baslik("content-length"); !uz.empty()) {
        auto n = sayi(uz);
        if (!n || !enAz(s, birikim, *n)) return std::nullopt;
        i.Govde = birikim.substr(0, *n);
        birikim.erase(0, *n);
    }
    return i;
}

}  // namespace

std::string testDeseni(size_t n, size_t bas) {
    std::string o(n, '\0');
    for (size_t k = 0; k < n; ++k) o[k] = desenBayti(bas + k);
    return o;
}

// ---- TestYanit ----------------------------------------------------------------

void TestYanit::yaz(std::string_view veri) {
    if (kesildi || yazmaHatasi || veri.empty()) return;
    if (soket.hepsiniYaz(veri)) yazmaHatasi = true;
    if (basYazildi) yazilanGovde += static_cast<long long>(veri.size());
}

void TestYanit::basla(int durum, const TestBasliklar& basliklar) {
    basliklarIle(durum, basliklar, "");
    // With "Content-Length: 10" the answer counts as complete after exactly 10 body bytes; after
    // 6, tamam stays false and hizmet closes the connection. Without the header the expected
    // length stays -1 and only parcaBitir can complete the answer.
    for (auto& [ad, deger] : basliklar)
        if (kucukHarf(ad) == "content-length")
            if (auto n = sayi(kirp(deger))) beklenenGovde = static_cast<long long>(*n);
    // Set after the head is sent, so that yaz counts body bytes only.
    basYazildi = true;
}

// `ek` is empty or whole header lines, each with its CRLF.
void TestYanit::basliklarIle(int durum, const TestBasliklar& basliklar, const std::string& ek) {
    std::string bas = bicim("HTTP/1.1 %d %s\r\n", durum, durumAdi(durum));
    for (auto& [ad, deger] : basliklar) bas += ad + ": " + deger + "\r\n";
    bas += ek;
    bas += "\r\n";
    yaz(bas);
}

void TestYanit::gonder(int durum, std::string_view govde, const TestBasliklar& basliklar) {
    basliklarIle(durum, basliklar, bicim("Content-Length: %d\r\n", govde.size()));
    yaz(govde);
    tamam_ = true;
}

void TestYanit::parcali(int durum, const std::vector<std::string>& parcalar, const TestBasliklar& basliklar) {
    basliklarIle(durum, basliklar, "Transfer-Encoding: chunked\r\n");
    for (auto& p : parcalar) parca(p);
    parcaBitir();
    tamam_ = true;
}

// `tamam_` stays false on purpose: hizmet then closes the connection, which is what ends this
// body.
void TestYanit::uzunluksuz(int durum, std::string_view govde, const TestBasliklar& basliklar) {
    basliklarIle(durum, basliklar, "Connection: close\r\n");
    yaz(govde);
}

void TestYanit::yonlendir(int durum, std::string_view konum) { gonder(durum, {}, {{"Location", std::string(konum)}}); }

void TestYanit::parca(std::string_view veri) {
    if (veri.empty()) return;  // an empty chunk would end the body
    char boy[32];
    // The length goes out in hexadecimal without a prefix: 26 bytes are announced as "1a".
    auto [son, _] = std::to_chars(boy, boy + sizeof boy, veri.size(), 16);
    yaz(std::string(boy, son) + "\r\n");
    yaz(veri);
    yaz("\r\n");
}

void TestYanit::parcaBitir() {
    yaz("0\r\n\r\n");
    tamam_ = true;
}

void TestYanit::desenYaz(size_t n, size_t bas) {
    constexpr size_t blok = 65536;
    std::string tampon;
    for (size_t k = 0; k < n && !kesildi && !yazmaHatasi; k += blok) {
        size_t m = std::min(blok, n - k);
        tampon.resize(m);
        // The offset counts from the start of the pattern, not of the block, so the bytes equal
        // testDeseni(n, bas).
        for (size_t j = 0; j < m; ++j) tampon[j] = desenBayti(bas + k + j);
        yaz(tampon);
    }
}

void TestYanit::damlat(std::string_view veri, size_t parcaBoyu, std::chrono::milliseconds aralik) {
    // A piece size of 0 would never shorten `veri` and the loop would not end.
    parcaBoyu = std::max<size_t>(parcaBoyu, 1);
    while (!veri.empty() && !kesildi && !yazmaHatasi) {
        size_t m = std::min(parcaBoyu, veri.size());
        yaz(veri.substr(0, m));
        veri.remove_prefix(m);
        // No pause follows the last piece: 10 bytes in pieces of 4 go out as 4, 4 and 2 with two
        // pauses.
        if (!veri.empty() && !bekle(aralik)) return;
    }
}

bool TestYanit::bekle(std::chrono::milliseconds sure) { return sunucu.bekle(sure); }

void TestYanit::kes() {
    kesildi = true;
    soket.kes();
}

// ---- TestHttpSunucu -----------------------------------------------------------

TestHttpSunucu::TestHttpSunucu(std::string host, int port) : host_(std::move(host)) {
    auto d = Dinleyici::dinle(host_, port);
    if (!d) throw std::runtime_error("test HTTP sunucusu dinleyemedi: " + d.error().metin);
    dinleyici = std::move(*d);
    // Read back from the listener, since a requested port of 0 is replaced by the one the system
    // chose.
    port_ = dinleyici.port();
    // Started last, because the thread uses the listener at once.
    kabulci = std::thread([this] { kabulDongusu(); });
}

TestHttpSunucu::~TestHttpSunucu() { durdur(); }

std::string TestHttpSunucu::adres(std::string_view yol) const { return bicim("http://%s:%d%s", host_, port_, yol); }

void TestHttpSunucu::rota(const std::string& yol, TestRota r) {
    std::lock_guard k(kilit);
    rotalar[yol] = std::move(r);
}

void TestHttpSunucu::varsayilan(TestRota r) {
    std::lock_guard k(kilit);
    varsayilanRota = std::move(r);
}

std::vector<TestIstek> TestHttpSunucu::istekler() const {
    std::lock_guard k(kilit);
    return gelenler;
}

bool TestHttpSunucu::durduMu() const {
    std::lock_guard k(kilit);
    return duruyor;
}

bool TestHttpSunucu::bekle(std::chrono::milliseconds sure) {
    std::unique_lock k(kilit);
    // wait_for returns the predicate's value, true when stopping, hence the negation. The
    // predicate also covers a stop that came before the wait and spurious wakeups.
    return !durKosulu.wait_for(k, sure, [&] { return duruyor; });
}

void TestHttpSunucu::kabulDongusu() {
    for (;;) {
        auto s = dinleyici.kabul();
        if (!s) return;  // closed by durdur
        std::lock_guard k(kilit);
        if (duruyor) return;
        int sira = ++baglantilar_;
        // A std::list never moves its elements, so the reference held by the connection's thread
        // stays valid as others are added.
        auto& b = acik.emplace_back();
        b.soket = std::move(*s);
        b.is = std::thread([this, &b, sira] { hizmet(b, sira); });
    }
}

void TestHttpSunucu::hizmet(Baglanti& b, int sira) {
    // Lives as long as the connection: bytes of a following request that arrived early are kept
    // for the next round.
    std::string birikim;
    for (;;) {
        auto istek = istekOku(b.soket, birikim);
        if (!istek) break;
        istek->Baglanti = sira;
        TestRota r;
        {
            // The request is recorded before its route runs, so a client that has its answer finds
            // it in istekler. The route is copied and called after the lock is released, since
            // bekle, rota and istekler take the same mutex.
            std::lock_guard k(kilit);
            gelenler.push_back(*istek);
            auto it = rotalar.find(istek->Yol);
            r = it != rotalar.end() ? it->second : varsayilanRota;
        }
        TestYanit y(*this, b.soket);
        try {
            if (r)
                r(*istek, y);
            else
                y.gonder(404, "bulunamadı", {{"Content-Type", "text/plain; charset=utf-8"}});
        } catch (...) {
            // An exception leaving the thread function would end the whole test process; here it
            // only closes this connection.
            break;
        }
        bool kapat = kucukHarf(istek->baslik("connection")) == "close" || istek->Surum == "HTTP/1.0";
        if (!y.tamam() || kapat || durduMu()) break;
    }
    std::lock_guard k(b.kilit);
    b.soket.kapat();
}

// Call it from outside the routes, since it joins the threads that run them.
void TestHttpSunucu::durdur() {
    {
        std::lock_guard k(kilit);
        if (duruyor && !kabulci.joinable()) return;
        // `kilit` is released before the joins, because the accepting thread and the routes need
        // it to finish.
        duruyor = true;
    }
    durKosulu.notify_all();
    dinleyici.kapat();
    if (kabulci.joinable()) kabulci.join();
    // No new connection comes now; cut the open ones so that blocked reads and writes return.
    for (auto& b : acik) {
        std::lock_guard k(b.kilit);
        b.soket.kes();
    }
    // Joined without `b.kilit`, which hizmet takes as its last step. The list is read without
    // `kilit`, as the accepting thread that fills it has ended.
    for (auto& b : acik)
        if (b.is.joinable()) b.is.join();
}
