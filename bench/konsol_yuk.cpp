// Load on the console server: concurrent clients on kept connections send operation calls
// through the token and Host checks; every answer is checked byte for byte. The same clients
// then run against a bare reference server on the same socket layer (read a request, write a
// fixed answer), so that the figures come with a ratio to what the sockets and threads cost;
// "servis-cikis", which writes the state file on every call, is also set beside the machine's
// rate of durable writes (write, flush to disk, rename) of a file of the same size.
//   konsol_yuk [istemci=32] [cagri=20000] [islem=yok-islem]
// Split across processes (a native client against the Windows build under Wine, or a server
// under a descriptor limit):
//   konsol_yuk sunucu                        opens a console, prints "PORT JETON", runs until
//                                            its standard input ends
//   konsol_yuk istemci PORT JETON [istemci] [cagri] [islem]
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

#include "console/sihirbaz_sunucu.hpp"
#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"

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
    auto basla = Saat::now();
    std::vector<std::thread> isler;
    for (int i = 0; i < istemci; ++i)
        isler.emplace_back([&] {
            std::vector<double> gecikme;
            long hata = 0, kayip = 0;
            auto s = baglan("127.0.0.1", port, std::chrono::seconds(5));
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

int istemciKipi(int port, const std::string& jeton, int istemci, int cagri, const std::string& islem) {
    std::string istek = cagriIstegi(port, jeton, islem), beklenen = beklenenGovde(islem);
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
    std::string kip = argc > 1 ? argv[1] : "";
    if (kip == "sunucu") return sunucuKipi();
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

    auto k = konsolAc();
    if (!k) return 2;
    auto& konsol = *k->sunucu;
    std::string istek = cagriIstegi(konsol.port(), konsol.jeton(), islem);
    std::string beklenen = beklenenGovde(islem);

    std::printf("%d istemci, %d çağrı, işlem \"%s\"\n", istemci, cagri, islem.c_str());
    yukle(konsol.port(), istek, beklenen, istemci, std::min(cagri, 2000));  // warm-up
    auto s = yukle(konsol.port(), istek, beklenen, istemci, cagri);

    std::string kiyasCevabi = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                              std::to_string(beklenen.size()) + "\r\n\r\n" + beklenen;
    KiyasSunucusu kiyas(kiyasCevabi);
    yukle(kiyas.port, istek, beklenen, istemci, std::min(cagri, 2000));
    auto r = yukle(kiyas.port, istek, beklenen, istemci, cagri);

    yaz("konsol", s);
    yaz("kıyas", r);
    double konsolHizi = static_cast<double>(s.gecikmeMs.size()) / s.saniye;
    double oranHiz = konsolHizi / (static_cast<double>(r.gecikmeMs.size()) / r.saniye);
    double oranP99 = yuzdelik(s.gecikmeMs, 99) / std::max(yuzdelik(r.gecikmeMs, 99), 1e-9);
    std::printf("oran (konsol / kıyas): istek/s %.2f   p99 %.2f\n", oranHiz, oranP99);
    if (islem == "servis-cikis") {
        double disk = kalici(k->veri, 300);
        std::printf(
            "kalıcı yazma (yaz, diske aktar, yeniden adlandır): %.0f /s; oran servis-cikis / kalıcı yazma %.2f\n", disk,
            disk > 0 ? konsolHizi / disk : 0.0);
    }

    konsol.durdur();
    agacSil(k->veri);
    bool iyi = s.hata == 0 && s.kayip == 0 && static_cast<long>(s.gecikmeMs.size()) == cagri;
    std::printf("%s\n", iyi ? "sonuç: hatasız, kayıpsız" : "sonuç: HATA");
    return iyi ? 0 : 1;
}
