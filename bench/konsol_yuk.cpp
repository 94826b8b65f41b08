// Load on the console server: concurrent clients on kept connections send operation calls
// through the token and Host checks; every answer is checked byte for byte. The same clients
// run, in alternating order and several rounds, against a reference server: where the
// cpp-httplib library is installed, a server on it making the same checks (Host, token, body
// as a JSON object, the route by the operation's name) and answering from facts it holds in
// memory; else a bare server on the same socket layer that writes a fixed answer.
// "servis-cikis", which writes the state file on every call, is set beside the machine's rate
// of durable writes (write, flush to disk, rename) of a file of the same size instead.
//   konsol_yuk [istemci=32] [cagri=20000] [islem=yok-islem|bilgi|servis-cikis] [tur=5]
// Split across processes (a native client against the Windows build under Wine, or a server
// under a descriptor limit):
//   konsol_yuk sunucu                        opens a console, prints "PORT JETON", runs until
//                                            its standard input ends
//   konsol_yuk istemci PORT JETON [istemci] [cagri] [islem]
//   konsol_yuk ikili [islem=yok-islem]       opens a console and the reference, prints
//                                            "PORT KIYAS_PORT JETON", runs until its standard
//                                            input ends (wrk drives both from outside)
//   konsol_yuk tutunma PORT JETON [tutan=1020] [cagri=100]
//                                            `tutan` connections that send requests and never
//                                            read, then `cagri` calls each on a new connection:
//                                            how many are answered, and within 1 s
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<httplib.h>) && defined(QUORVIN_HTTPLIB_KIYAS)
#include <httplib.h>
#define HTTPLIB_KIYASI 1
#endif

#include "console/sihirbaz_sunucu.hpp"
#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "gorev_sonu.hpp"

const char* urunKodu = "nakro";

namespace {

using Saat = std::chrono::steady_clock;

struct Sonuclar {
    std::vector<double> gecikmeMs;
    long hata = 0;
    long kayip = 0;
    double saniye = 0;
};

// Reads one answer with a Content-Length from the connection; false when it did not come.
bool yanitOku(Soket& s, std::string& tampon, std::string& yanit) {
    auto son = Saat::now() + std::chrono::seconds(30);
    for (;;) {
        size_t bas = tampon.find("\r\n\r\n");
        if (bas != std::string::npos) {
            size_t u = tampon.find("Content-Length: ");
            if (u == std::string::npos || u > bas) return false;
            size_t n = std::stoul(tampon.substr(u + 16));
            if (tampon.size() >= bas + 4 + n) {
                yanit = tampon.substr(0, bas + 4 + n);
                tampon.erase(0, yanit.size());
                return true;
            }
        }
        char b[16384];
        auto r = s.oku(b, sizeof b, son);
        if (!r || *r == 0) return false;
        tampon.append(b, *r);
    }
}

Sonuclar yukle(int port, const std::string& istek, const std::string& beklenenGovde, int istemci, int cagri) {
    Sonuclar o;
    std::mutex kilit;
    std::atomic<int> kalan{cagri};
    // The clock starts once every client is connected: the figure is of calls on kept
    // connections, not of how a server's listen backlog takes 32 connections at once.
    std::atomic<int> bagli{0};
    std::atomic<bool> basladi{false};
    Saat::time_point basla;
    std::vector<std::thread> isler;
    for (int i = 0; i < istemci; ++i)
        isler.emplace_back([&] {
            std::vector<double> gecikme;
            long hata = 0, kayip = 0;
            auto s = baglan("127.0.0.1", port, std::chrono::seconds(5));
            if (++bagli == istemci) {
                basla = Saat::now();
                basladi = true;
            }
            while (!basladi) std::this_thread::yield();
            std::string tampon, yanit;
            while (kalan.fetch_sub(1) > 0) {
                if (!s) {
                    ++kayip;
                    continue;
                }
                auto t0 = Saat::now();
                if (s->hepsiniYaz(istek) || !yanitOku(*s, tampon, yanit)) {
                    ++kayip;
                    s = baglan("127.0.0.1", port, std::chrono::seconds(5));
                    tampon.clear();
                    continue;
                }
                gecikme.push_back(std::chrono::duration<double, std::milli>(Saat::now() - t0).count());
                bool iyi = yanit.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && yanit.size() >= beklenenGovde.size() &&
                           yanit.compare(yanit.size() - beklenenGovde.size(), beklenenGovde.size(), beklenenGovde) == 0;
                if (!iyi) ++hata;
            }
            std::lock_guard k(kilit);
            o.gecikmeMs.insert(o.gecikmeMs.end(), gecikme.begin(), gecikme.end());
            o.hata += hata;
            o.kayip += kayip;
        });
    for (auto& t : isler) t.join();
    o.saniye = std::chrono::duration<double>(Saat::now() - basla).count();
    std::sort(o.gecikmeMs.begin(), o.gecikmeMs.end());
    return o;
}

double yuzdelik(const std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The reference: one task per connection, reads a request (head and Content-Length body) and
// writes a fixed answer; no parsing beyond that, no checks, no dispatch.
class KiyasSunucusu {
public:
    KiyasSunucusu(std::string yanit) : cevap(std::move(yanit)) {
        auto d = Dinleyici::dinle("127.0.0.1", 0);
        if (!d) std::abort();
        dinleyici = std::move(*d);
        port = dinleyici.port();
        kabulcu = std::thread([this] {
            for (;;) {
                auto s = dinleyici.kabul();
                if (!s) return;
                auto so = std::make_shared<Soket>(std::move(*s));
                soketler.push_back(so);
                baglantilar.emplace_back([this, so] { hizmet(*so); });
            }
        });
    }
    // Owned threads: the listener and every connection end before the members they read.
    ~KiyasSunucusu() {
        dinleyici.kapat();
        kabulcu.join();
        for (auto& s : soketler) s->kes();
        baglantilar.clear();
    }
    int port = 0;

private:
    void hizmet(Soket& so) {
        std::string t;
        char b[16384];
        for (;;) {
            size_t bas;
            while ((bas = t.find("\r\n\r\n")) == std::string::npos) {
                auto r = so.oku(b, sizeof b);
                if (!r || *r == 0) return;
                t.append(b, *r);
            }
            size_t u = t.find("Content-Length: ");
            size_t n = u != std::string::npos && u < bas ? std::stoul(t.substr(u + 16)) : 0;
            while (t.size() < bas + 4 + n) {
                auto r = so.oku(b, sizeof b);
                if (!r || *r == 0) return;
                t.append(b, *r);
            }
            t.erase(0, bas + 4 + n);
            if (so.hepsiniYaz(cevap)) return;
        }
    }

    std::string cevap;
    Dinleyici dinleyici;
    // Written by the listening thread only, read by the destructor after it joined.
    std::vector<std::shared_ptr<Soket>> soketler;
    std::vector<std::jthread> baglantilar;
    std::thread kabulcu;
};

#ifdef HTTPLIB_KIYASI
// The reference of the same checks on cpp-httplib, tuned to be fast: a thread for every client,
// connections kept for the whole run, no delay of small writes, one route for every path.
class HttplibKiyasi {
public:
    HttplibKiyasi(std::string j, nlohmann::json bilgiYaniti) : jeton(std::move(j)), bilgi(std::move(bilgiYaniti)) {
        sunucu.new_task_queue = [] { return new httplib::ThreadPool(64); };
        sunucu.set_keep_alive_max_count(1u << 30);
        sunucu.set_tcp_nodelay(true);
        sunucu.set_payload_max_length(1 << 20);
        // One route for every path ("." matches the shortest way); the body is read before it.
        sunucu.Post(".*", [this](const httplib::Request& i, httplib::Response& y) { isle(i, y); });
        sunucu.Get(".*", [this](const httplib::Request& i, httplib::Response& y) { isle(i, y); });
        port = sunucu.bind_to_any_port("127.0.0.1");
        is = std::thread([this] { sunucu.listen_after_bind(); });
        while (!sunucu.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttplibKiyasi() {
        sunucu.stop();
        is.join();
    }
    int port = 0;

private:
    static bool esit(const std::string& a, const std::string& b) {
        unsigned char f = a.size() != b.size();
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) f |= static_cast<unsigned char>(a[i] ^ b[i]);
        return f == 0;
    }
    void isle(const httplib::Request& i, httplib::Response& y) {
        y.set_header("Cache-Control", "no-store");
        y.set_header("X-Frame-Options", "DENY");
        auto host = i.get_header_value("Host");
        std::string p = ":" + std::to_string(port);
        bool adres = host.size() > p.size() && host.compare(host.size() - p.size(), p.size(), p) == 0 &&
                     (host.substr(0, host.size() - p.size()) == "127.0.0.1" ||
                      host.substr(0, host.size() - p.size()) == "localhost");
        if (!adres || i.method != "POST" || !i.has_header("X-Jeton") || !esit(i.get_header_value("X-Jeton"), jeton)) {
            y.status = 403;
            y.set_content("{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n", "text/plain; charset=utf-8");
            return;
        }
        auto alanlar = nlohmann::json::parse(i.body, nullptr, false);
        if (alanlar.is_discarded() || !alanlar.is_object()) {
            y.status = 400;
            y.set_content("{\"mesaj\":\"İstek gövdesi geçerli bir JSON nesnesi değil.\",\"ok\":false}\n",
                          "application/json; charset=utf-8");
            return;
        }
        std::string_view ad(i.path);
        while (!ad.empty() && ad.front() == '/') ad.remove_prefix(1);
        nlohmann::json yanit;
        if (ad == "bilgi")
            yanit = bilgi;
        else
            yanit = {{"ok", false}, {"mesaj", "Bilinmeyen işlem."}};
        y.set_content(yanit.dump() + "\n", "application/json; charset=utf-8");
    }

    std::string jeton;
    nlohmann::json bilgi;
    httplib::Server sunucu;
    std::thread is;
};
#endif

// The strongest reference at hand for an operation: cpp-httplib making the same checks where it is
// installed and the operation only reads; else the bare server with the fixed answer.
class Kiyas {
public:
    Kiyas([[maybe_unused]] const std::string& jeton, const std::string& islem, const std::string& beklenen) {
        [[maybe_unused]] bool yazan = islem == "servis-cikis";  // no reference of its checks for a write
#ifdef HTTPLIB_KIYASI
        if (!yazan) {
            httplibKiyasi.emplace(jeton, nlohmann::json::parse(beklenen));
            return;
        }
#endif
        yalin.emplace("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                      std::to_string(beklenen.size()) + "\r\n\r\n" + beklenen);
    }
    int port() const {
#ifdef HTTPLIB_KIYASI
        if (httplibKiyasi) return httplibKiyasi->port;
#endif
        return yalin->port;
    }
    const char* ad() const { return yalin ? "bare server, fixed answer" : "cpp-httplib, the same checks"; }

private:
#ifdef HTTPLIB_KIYASI
    std::optional<HttplibKiyasi> httplibKiyasi;
#endif
    std::optional<KiyasSunucusu> yalin;
};

void yaz(const char* ad, const Sonuclar& s) {
    std::printf("%-10s %8.0f istek/s   p50 %7.3f ms   p99 %7.3f ms   en çok %7.3f ms   hata %ld   kayıp %ld\n", ad,
                static_cast<double>(s.gecikmeMs.size()) / s.saniye, yuzdelik(s.gecikmeMs, 50),
                yuzdelik(s.gecikmeMs, 99), s.gecikmeMs.empty() ? 0.0 : s.gecikmeMs.back(), s.hata, s.kayip);
}

std::string cagriIstegi(int port, const std::string& jeton, const std::string& islem) {
    return "POST /" + islem + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Jeton: " + jeton +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
}

std::string beklenenGovde(const std::string& islem) {
    return islem == "servis-cikis" ? "{\"mesaj\":\"Servis oturumu kapatıldı.\",\"ok\":true}\n"
                                   : "{\"mesaj\":\"Bilinmeyen işlem.\",\"ok\":false}\n";
}

// The body of one answer of the console (for "bilgi", whose text depends on the machine).
std::string tekGovde(int port, const std::string& istek) {
    auto s = baglan("127.0.0.1", port, std::chrono::seconds(5));
    std::string tampon, yanit;
    if (!s || s->hepsiniYaz(istek) || !yanitOku(*s, tampon, yanit)) return {};
    return yanit.substr(yanit.find("\r\n\r\n") + 4);
}

double hiz(const Sonuclar& s) { return static_cast<double>(s.gecikmeMs.size()) / s.saniye; }

// Lowest, median and highest.
struct Yayilim {
    double en, orta, cok;
};
Yayilim yayilim(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Durable writes of a file the size of the state file, one after the other, as the state
// lock has them: write a temporary file, flush it to disk, rename it over the target.
double kalici(const std::string& klasor, int adet) {
    std::string yol = yolBirlestir(klasor, "olcum.json");
    std::string icerik(200, 'x');
    auto basla = Saat::now();
    for (int i = 0; i < adet; ++i)
        if (dosyaDegistir(yol, icerik)) return 0;
    return adet / std::chrono::duration<double>(Saat::now() - basla).count();
}

struct Konsol {
    std::string veri;
    std::unique_ptr<KonsolSunucusu> sunucu;
};

std::optional<Konsol> konsolAc() {
    Konsol k;
    k.veri = yolBirlestir(geciciKlasor(), "quorvin-yuk-" + std::to_string(Saat::now().time_since_epoch().count()));
    ortamAyarla("QUORVIN_VERI", k.veri);
    if (klasorleriHazirla()) return std::nullopt;
    auto s = KonsolSunucusu::ac("servis");
    if (!s) {
        std::fprintf(stderr, "konsol açılamadı: %s\n", s.error().metin.c_str());
        return std::nullopt;
    }
    k.sunucu = std::move(*s);
    return k;
}

int sunucuKipi() {
    auto k = konsolAc();
    if (!k) return 2;
    std::printf("%d %s\n", k->sunucu->port(), k->sunucu->jeton().c_str());
    std::fflush(stdout);
    std::string satir;
    while (std::getline(std::cin, satir)) {
    }
    k->sunucu->durdur();
    agacSil(k->veri);
    return 0;
}

int ikiliKip(const std::string& islem) {
    auto k = konsolAc();
    if (!k) return 2;
    auto& konsol = *k->sunucu;
    std::string istek = cagriIstegi(konsol.port(), konsol.jeton(), islem);
    std::string beklenen = islem == "bilgi" ? tekGovde(konsol.port(), istek) : beklenenGovde(islem);
    {
        Kiyas kiyas(konsol.jeton(), islem, beklenen);
        // Both must give the expected answer before anything is measured.
        if (tekGovde(kiyas.port(), cagriIstegi(kiyas.port(), konsol.jeton(), islem)) != beklenen) {
            std::fprintf(stderr, "kıyas sunucusu beklenen yanıtı vermedi\n");
            return 1;
        }
        std::printf("%d %d %s\n", konsol.port(), kiyas.port(), konsol.jeton().c_str());
        std::fprintf(stderr, "kıyas: %s\n", kiyas.ad());
        std::fflush(stdout);
        std::string satir;
        while (std::getline(std::cin, satir)) {
        }
    }
    konsol.durdur();
    agacSil(k->veri);
    return 0;
}

int istemciKipi(int port, const std::string& jeton, int istemci, int cagri, const std::string& islem) {
    std::string istek = cagriIstegi(port, jeton, islem);
    std::string beklenen = islem == "bilgi" ? tekGovde(port, istek) : beklenenGovde(islem);
    std::printf("%d istemci, %d çağrı, işlem \"%s\", sunucu başka bir süreçte\n", istemci, cagri, islem.c_str());
    yukle(port, istek, beklenen, istemci, std::min(cagri, 2000));
    auto s = yukle(port, istek, beklenen, istemci, cagri);
    yaz("konsol", s);
    bool iyi = s.hata == 0 && s.kayip == 0 && static_cast<long>(s.gecikmeMs.size()) == cagri;
    std::printf("%s\n", iyi ? "sonuç: hatasız, kayıpsız" : "sonuç: HATA");
    return iyi ? 0 : 1;
}

int tutunmaKipi(int port, const std::string& jeton, int tutan, int cagri) {
    // Each holder sends a run of page requests and never reads: its answers fill the socket.
    std::string yigin;
    for (int i = 0; i < 40; ++i) yigin += "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    std::vector<Soket> tutanlar;
    int acilan = 0;
    for (int i = 0; i < tutan; ++i) {
        auto s = baglan("127.0.0.1", port, std::chrono::seconds(2));
        if (!s) continue;
        s->hepsiniYaz(yigin, Saat::now() + std::chrono::milliseconds(50));
        tutanlar.push_back(std::move(*s));
        ++acilan;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string istek = cagriIstegi(port, jeton, "yok-islem"), beklenen = beklenenGovde("yok-islem");
    int yanitlanan = 0, birSaniyede = 0;
    std::vector<double> gecikme;
    for (int i = 0; i < cagri; ++i) {
        auto t0 = Saat::now();
        auto s = baglan("127.0.0.1", port, std::chrono::seconds(5));
        std::string tampon, yanit;
        bool iyi = s && !s->hepsiniYaz(istek) && yanitOku(*s, tampon, yanit) && yanit.size() >= beklenen.size() &&
                   yanit.compare(yanit.size() - beklenen.size(), beklenen.size(), beklenen) == 0;
        double ms = std::chrono::duration<double, std::milli>(Saat::now() - t0).count();
        if (iyi) {
            ++yanitlanan;
            if (ms <= 1000) ++birSaniyede;
            gecikme.push_back(ms);
        }
    }
    std::sort(gecikme.begin(), gecikme.end());
    std::printf(
        "tutunan bağlantı %d (açılabilen %d); meşru çağrı %d: yanıtlanan %d, 1 s içinde %d; "
        "p50 %.3f ms, en çok %.3f ms\n",
        tutan, acilan, cagri, yanitlanan, birSaniyede, yuzdelik(gecikme, 50), gecikme.empty() ? 0.0 : gecikme.back());
    return birSaniyede == cagri ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    GorevSonu gorevSonu;
    std::string kip = argc > 1 ? argv[1] : "";
    if (kip == "sunucu") return sunucuKipi();
    if (kip == "ikili") return ikiliKip(argc > 2 ? argv[2] : "yok-islem");
    if ((kip == "istemci" || kip == "tutunma") && argc > 3) {
        int port = std::atoi(argv[2]);
        std::string jeton = argv[3];
        if (kip == "tutunma")
            return tutunmaKipi(port, jeton, argc > 4 ? std::atoi(argv[4]) : 1020, argc > 5 ? std::atoi(argv[5]) : 100);
        return istemciKipi(port, jeton, argc > 4 ? std::atoi(argv[4]) : 32, argc > 5 ? std::atoi(argv[5]) : 20000,
                           argc > 6 ? argv[6] : "yok-islem");
    }

    int istemci = argc > 1 ? std::atoi(argv[1]) : 32;
    int cagri = argc > 2 ? std::atoi(argv[2]) : 20000;
    std::string islem = argc > 3 ? argv[3] : "yok-islem";

    int tur = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;

    auto k = konsolAc();
    if (!k) return 2;
    auto& konsol = *k->sunucu;
    std::string istek = cagriIstegi(konsol.port(), konsol.jeton(), islem);
    std::string beklenen = islem == "bilgi" ? tekGovde(konsol.port(), istek) : beklenenGovde(islem);

    Kiyas kiyas(konsol.jeton(), islem, beklenen);
    int kiyasPortu = kiyas.port();
    const char* kiyasAdi = kiyas.ad();
    // The reference's requests carry its own port in Host.
    std::string kiyasIstegi = cagriIstegi(kiyasPortu, konsol.jeton(), islem);

    std::printf("%d istemci, %d çağrı, işlem \"%s\", %d tur (sıra her turda değişir); kıyas: %s; %u çekirdek\n",
                istemci, cagri, islem.c_str(), tur, kiyasAdi, std::thread::hardware_concurrency());
    yukle(konsol.port(), istek, beklenen, istemci, std::min(cagri, 2000));  // warm-up
    yukle(kiyasPortu, kiyasIstegi, beklenen, istemci, std::min(cagri, 2000));
    std::vector<double> konsolHizlari, kiyasHizlari, oranlar, konsolP99, kiyasP99;
    Sonuclar s;
    bool iyi = true;
    for (int t = 0; t < tur; ++t) {
        Sonuclar r;
        if (t % 2 == 0) {
            s = yukle(konsol.port(), istek, beklenen, istemci, cagri);
            r = yukle(kiyasPortu, kiyasIstegi, beklenen, istemci, cagri);
        } else {
            r = yukle(kiyasPortu, kiyasIstegi, beklenen, istemci, cagri);
            s = yukle(konsol.port(), istek, beklenen, istemci, cagri);
        }
        yaz("konsol", s);
        yaz("kıyas", r);
        iyi = iyi && s.hata == 0 && s.kayip == 0 && static_cast<long>(s.gecikmeMs.size()) == cagri;
        konsolHizlari.push_back(hiz(s));
        kiyasHizlari.push_back(hiz(r));
        oranlar.push_back(hiz(s) / hiz(r));
        konsolP99.push_back(yuzdelik(s.gecikmeMs, 99));
        kiyasP99.push_back(yuzdelik(r.gecikmeMs, 99));
    }
    auto ks = yayilim(konsolHizlari), rs = yayilim(kiyasHizlari), o = yayilim(oranlar);
    auto kp = yayilim(konsolP99), rp = yayilim(kiyasP99);
    std::printf("konsol istek/s en az / ortanca / en çok: %.0f / %.0f / %.0f   p99 %.3f / %.3f / %.3f ms\n", ks.en,
                ks.orta, ks.cok, kp.en, kp.orta, kp.cok);
    std::printf("kıyas  istek/s en az / ortanca / en çok: %.0f / %.0f / %.0f   p99 %.3f / %.3f / %.3f ms\n", rs.en,
                rs.orta, rs.cok, rp.en, rp.orta, rp.cok);
    std::printf("oran (konsol / kıyas), istek/s: en az %.2f, ortanca %.2f, en çok %.2f\n", o.en, o.orta, o.cok);
    double konsolHizi = ks.orta;
    if (islem == "servis-cikis") {
        double disk = kalici(k->veri, 300);
        std::printf(
            "kalıcı yazma (yaz, diske aktar, yeniden adlandır): %.0f /s; oran servis-cikis / kalıcı yazma %.2f\n", disk,
            disk > 0 ? konsolHizi / disk : 0.0);
    }

    konsol.durdur();
    agacSil(k->veri);
    std::printf("%s\n", iyi ? "sonuç: hatasız, kayıpsız" : "sonuç: HATA");
    return iyi ? 0 : 1;
}
