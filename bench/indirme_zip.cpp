// Download + verify and ZIP unpacking against the strongest tools here, measured in one run:
//   download: `indir` of a MIB body from a loopback server (bounded, written beside the target,
//             written and hashed on threads of their own, digest checked, renamed)
//               vs a bare `curl -s -o FILE` (no digest at all), and for context
//               `curl -o` followed by `openssl dgst -sha256`, and SHA-256 of the body alone
//   unpack:   `zipAc` with 4 workers and with one, of a ZIP shaped like a PHP package
//             (scale 1: ~30 MB, 1,118 entries; 3: ~91 MB, 3,354)  vs  `bsdtar -xf` (and `unzip -q`)
// Every side is a whole process started the same way (ours is this program in a child mode),
// TUR rounds, the side that goes first rotating from round to round. Printed per side: min /
// median / max; per reference: the ratio of the medians and min / median / max of the ratios of
// the rounds (ours / reference in the same round; below 1: ours is faster).
//   indirme_zip [TUR=9] [MIB=100] [OLCEK=1,3]
//   indirme_zip hizli           one round, 8 MiB and a tenth of the small archive (scale 0), only
//                               to see that it still runs
// Child modes: indir URL HEDEF SHA | zip-ac ARSIV HEDEF ISCI
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/server/zip_yazici.hpp"
#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "server/indirme.hpp"
#include "server/zip.hpp"

namespace {

namespace fs = std::filesystem;
using Saat = std::chrono::steady_clock;

constexpr size_t blokBoyu = 1 << 20;

// One mebibyte of a fixed pattern, repeated for the body.
const std::string& blok() {
    static const std::string b = [] {
        std::string s(blokBoyu, '\0');
        unsigned x = 12345;
        for (auto& c : s) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 16);
        }
        return s;
    }();
    return b;
}

std::string desenSha(unsigned long long mib) {
    Sha256 o;
    for (unsigned long long i = 0; i < mib; ++i) o.ekle(blok());
    return o.bitirHex();
}

// Serves `mib` mebibytes with a Content-Length for every GET, until the listener closes.
class DesenSunucusu {
public:
    explicit DesenSunucusu(unsigned long long mib) : boyut(mib * blokBoyu) {
        auto d = Dinleyici::dinle("127.0.0.1", 0);
        if (!d) {
            std::fprintf(stderr, "%s\n", d.error().metin.c_str());
            std::exit(1);
        }
        dinleyici = std::move(*d);
        kabulcu = std::thread([this] {
            for (;;) {
                auto s = dinleyici.kabul();
                if (!s) return;
                std::thread(hizmet, std::move(*s), boyut).detach();
            }
        });
    }
    ~DesenSunucusu() {
        dinleyici.kapat();
        kabulcu.join();
    }
    std::string adres() const { return "http://127.0.0.1:" + std::to_string(dinleyici.port()) + "/paket.zip"; }

private:
    static void hizmet(Soket s, unsigned long long boyut) {
        std::string istek;
        char t[4096];
        while (istek.find("\r\n\r\n") == std::string::npos) {
            auto n = s.oku(t, sizeof t);
            if (!n || *n == 0) return;
            istek.append(t, *n);
        }
        if (s.hepsiniYaz("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(boyut) +
                         "\r\n\r\n"))
            return;
        for (unsigned long long k = 0; k < boyut; k += blokBoyu)
            if (s.hepsiniYaz(std::string_view(blok()).substr(
                    0, static_cast<size_t>(std::min<unsigned long long>(blokBoyu, boyut - k)))))
                return;
    }

    unsigned long long boyut;
    Dinleyici dinleyici;
    std::thread kabulcu;
};

// Shaped like a PHP package: scale 1 gives about 30 MB in 1,118 entries, 3 about 91 MB in 3,354
// (partly compressible libraries, smaller binaries in nested folders, many texts, the programs).
void zipYap(const std::string& arsiv, int olcek) {
    ZipYazici z;
    unsigned x = 7;
    auto rastgele = [&](size_t n, int tekrar) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            s[i] = (i % tekrar) ? s[i - 1] : static_cast<char>(x >> 16);
        }
        return s;
    };
    std::string metin;
    for (int i = 0; metin.size() < 200000; ++i)
        metin += "satır " + std::to_string(i * 7919 % 10007) + " php yapılandırma\n";
    // Scale 0: a tenth of scale 1, for the quick run.
    const int bolen = olcek == 0 ? 10 : 1;
    for (int o = 0; o < std::max(olcek, 1); ++o) {
        std::string k = std::to_string(o);
        for (int i = 0; i < 40 / bolen; ++i)
            z.ekle("ext" + k + "/php_eklenti" + std::to_string(i) + ".dll", rastgele(1080000 / bolen, 3));
        for (int i = 0; i < 200 / bolen; ++i)
            z.ekle("lib" + k + "/derin/alt" + std::to_string(i % 8) + "/dosya" + std::to_string(i) + ".bin",
                   rastgele(30000, 2));
        for (int i = 0; i < 877 / bolen; ++i)
            z.ekle("extras" + k + "/belge/" + std::to_string(i / 40) + "/sayfa" + std::to_string(i) + ".txt",
                   metin.substr((i * 211) % 150000, 4000 + (i * 37) % 40000));
        z.ekle("php" + k + ".exe", rastgele(3000000 / bolen, 4));
    }
    if (auto h = dosyaYaz(arsiv, z.bitir(), 0644)) {
        std::fprintf(stderr, "%s\n", h->metin.c_str());
        std::exit(1);
    }
}

// One side: a command line, and what to do before it runs (not timed).
struct Taraf {
    Taraf(std::string a, std::vector<std::string> k = {}, std::function<void()> h = {})
        : ad(std::move(a)), komut(std::move(k)), hazirla(std::move(h)) {}
    std::string ad;
    std::vector<std::string> komut;
    std::function<void()> hazirla;
    std::vector<double> saniye;
};

double calistir(const std::vector<std::string>& komut) {
    SurecAyar a;
    a.program = komut.front();
    a.argumanlar.assign(komut.begin() + 1, komut.end());
    auto bas = Saat::now();
    auto s = komutCalistir(a);
    double t = std::chrono::duration<double>(Saat::now() - bas).count();
    if (!s || s->cikisKodu != 0) {
        std::string satir;
        for (const auto& p : komut) satir += p + " ";
        std::fprintf(stderr, "başarısız: %s\n", satir.c_str());
        std::exit(1);
    }
    return t;
}

// Rounds of every side, the first one rotating.
void olc(std::vector<Taraf*> taraflar, int tur) {
    for (int i = 0; i < tur; ++i)
        for (size_t k = 0; k < taraflar.size(); ++k) {
            auto& t = *taraflar[(i + k) % taraflar.size()];
            if (t.hazirla) t.hazirla();
            t.saniye.push_back(calistir(t.komut));
        }
}

struct Dagilim {
    double en_az, orta, en_cok;
};
Dagilim dagilim(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    double orta = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), orta, v.back()};
}

// Pads to a width in characters, not bytes (the names hold Turkish letters).
std::string hizala(const std::string& s, size_t genislik) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return s + std::string(n < genislik ? genislik - n : 0, ' ');
}

void yazdir(const std::string& etiket, const Taraf& biz, const std::vector<const Taraf*>& referanslar) {
    auto b = dagilim(biz.saniye);
    std::printf("%s (min / median / max)\n  %s %.3f / %.3f / %.3f s\n", etiket.c_str(), hizala(biz.ad, 19).c_str(),
                b.en_az, b.orta, b.en_cok);
    for (const auto* r : referanslar) {
        auto d = dagilim(r->saniye);
        std::vector<double> oranlar;
        for (size_t i = 0; i < biz.saniye.size(); ++i) oranlar.push_back(biz.saniye[i] / r->saniye[i]);
        auto o = dagilim(oranlar);
        std::printf("  %s %.3f / %.3f / %.3f s   oran %.2f (turlarda %.2f / %.2f / %.2f)\n", hizala(r->ad, 19).c_str(),
                    d.en_az, d.orta, d.en_cok, b.orta / d.orta, o.en_az, o.orta, o.en_cok);
    }
}

std::string programYolu() { return fs::read_symlink("/proc/self/exe").string(); }

void gerekli(const char* arac) {
    if (yolundaBul(arac).empty()) {
        std::fprintf(stderr, "eksik araç: %s\n", arac);
        std::exit(1);
    }
}

bool ayniAgac(const std::string& a, const std::string& b) {
    SurecAyar s;
    s.program = "diff";
    s.argumanlar = {"-r", a, b};
    auto r = komutCalistir(s);
    return r && r->cikisKodu == 0;
}

int olcum(int tur, unsigned long long mib, const std::vector<int>& olcekler) {
    for (auto* a : {"curl", "openssl", "bsdtar", "unzip", "diff"}) gerekli(a);
    const std::string ben = programYolu();
    const std::string is = (fs::temp_directory_path() / ("indirme_zip." + std::to_string(::getpid()))).string();
    fs::remove_all(is);
    fs::create_directories(is);
    struct Temizle {
        std::string k;
        ~Temizle() { fs::remove_all(k); }
    } temizle{is};
    std::printf("çekirdek: %u, yük: %s, %d tur\n", std::thread::hardware_concurrency(),
                kirp(dosyaOku("/proc/loadavg").value_or("?")).c_str(), tur);

    {
        DesenSunucusu sunucu(mib);
        const std::string adres = sunucu.adres(), sha = desenSha(mib);
        auto sil = [&](std::string ad) { return [p = is + "/" + ad] { fs::remove(p); }; };
        Taraf biz{"indir", {ben, "indir", adres, is + "/bizim.bin", sha}, sil("bizim.bin")};
        Taraf curl{"curl -o", {"curl", "-s", "-o", is + "/curl.bin", adres}, sil("curl.bin")};
        Taraf dgst{"curl -o + openssl",
                   {"sh", "-c", "curl -s -o \"$1\" \"$2\" && openssl dgst -sha256 -r \"$1\" | grep -q \"^$3 \"", "-",
                    is + "/dgst.bin", adres, sha},
                   sil("dgst.bin")};
        // A first round warms the caches and checks that every side gets the same bytes.
        for (auto* t : {&biz, &curl, &dgst}) calistir(t->komut);
        Sha256 o;
        auto curlun = dosyaOku(is + "/curl.bin");
        o.ekle(curlun.value_or(""));
        if (o.bitirHex() != sha) {
            std::fprintf(stderr, "curl başka bayt indirdi\n");
            return 1;
        }
        olc({&biz, &curl, &dgst}, tur);
        // What hashing costs when it is not hidden: the digest of the body alone, in memory.
        Taraf ozet{"SHA-256 tek başına"};
        for (int i = 0; i < tur; ++i) {
            auto bas = Saat::now();
            desenSha(mib);
            ozet.saniye.push_back(std::chrono::duration<double>(Saat::now() - bas).count());
        }
        yazdir("indirme + doğrulama, " + std::to_string(mib) + " MiB", biz, {&curl, &dgst, &ozet});
    }

    for (int olcek : olcekler) {
        const std::string arsiv = is + "/paket" + std::to_string(olcek) + ".zip";
        zipYap(arsiv, olcek);
        auto girdiler = zipGirdileri(arsiv);
        auto klasor = [&](std::string ad) {
            return [p = is + "/" + ad] {
                fs::remove_all(p);
                fs::create_directories(p);
            };
        };
        Taraf dort{"zipAc 4 işçi", {ben, "zip-ac", arsiv, is + "/a4", "4"}, klasor("a4")};
        Taraf bir{"zipAc 1 işçi", {ben, "zip-ac", arsiv, is + "/a1", "1"}, klasor("a1")};
        Taraf bsdtar{"bsdtar -xf", {"bsdtar", "-xf", arsiv, "-C", is + "/b"}, klasor("b")};
        Taraf unzip{"unzip -q", {"unzip", "-q", arsiv, "-d", is + "/u"}, klasor("u")};
        for (auto* t : {&dort, &bir, &bsdtar, &unzip}) {
            t->hazirla();
            calistir(t->komut);
        }
        for (auto* k : {"a1", "b", "u"})
            if (!ayniAgac(is + "/a4", is + "/" + k)) {
                std::fprintf(stderr, "açılan dosyalar farklı (%s)\n", k);
                return 1;
            }
        olc({&dort, &bir, &bsdtar, &unzip}, tur);
        char etiket[128];
        std::snprintf(etiket, sizeof etiket, "zip açma, %.0f MB, %zu girdi", fs::file_size(arsiv) / 1e6,
                      girdiler ? girdiler->size() : 0);
        yazdir(etiket, dort, {&bsdtar, &unzip});
        yazdir(etiket, bir, {&bsdtar, &unzip});
        for (auto* k : {"a4", "a1", "b", "u"}) fs::remove_all(is + "/" + k);
        fs::remove(arsiv);
    }
    return 0;
}

}  // namespace

int main() {
    auto a = komutSatiri();
    auto hataVer = [](const HataVar& h) {
        if (!h) return 0;
        std::fprintf(stderr, "%s\n", h->metin.c_str());
        return 1;
    };
    if (a.size() == 4 && a[0] == "indir") return hataVer(indir(a[1], a[2], a[3], "ölçüm", 0, 100));
    if (a.size() == 4 && a[0] == "zip-ac") {
        ZipSinirlari s;
        s.iscSayisi = static_cast<unsigned>(std::atoi(a[3].c_str()));
        return hataVer(zipAc(a[1], a[2], s));
    }
    if (a.size() == 1 && a[0] == "hizli") return olcum(1, 8, {0});
    if (a.size() <= 3 && (a.empty() || std::atoi(a[0].c_str()) > 0)) {
        int tur = a.size() > 0 ? std::atoi(a[0].c_str()) : 9;
        unsigned long long mib = a.size() > 1 ? std::strtoull(a[1].c_str(), nullptr, 10) : 100;
        std::vector<int> olcekler;
        for (auto& p : bol(a.size() > 2 ? a[2] : "1,3", ','))
            if (!kirp(p).empty()) olcekler.push_back(std::atoi(p.c_str()));
        if (mib > 0) return olcum(tur, mib, olcekler);
    }
    std::fprintf(stderr, "kullanım: indirme_zip [TUR [MIB [ÖLÇEK,...]]] | hizli\n");
    return 2;
}
