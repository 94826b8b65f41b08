#include "server/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/metin.hpp"

namespace {

constexpr uint32_t dizinSonuImzasi = 0x06054b50;
constexpr uint32_t zip64KonumImzasi = 0x07064b50;
constexpr uint32_t merkeziImza = 0x02014b50;
constexpr uint32_t yerelImza = 0x04034b50;
constexpr size_t dizinSonuBoyu = 22;
constexpr size_t merkeziBoy = 46;
constexpr size_t yerelBoy = 30;
constexpr uint64_t okumaParcasi = 1 << 20;
constexpr uint64_t yazmaParcasi = 1 << 20;

uint16_t oku16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t oku32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

Hata bozuk(std::string_view neden) { return hata("zip arşivi bozuk: %s", neden); }
Hata zip64Yok() { return Hata("ZIP64 biçimindeki zip arşivleri desteklenmiyor"); }

// The archive read at offsets; one object is shared by every worker (positional reads).
class Arsiv {
public:
    HataVar ac(std::string_view yol) {
        auto d = OkumaDosyasi::ac(yol);
        if (!d) return hata("zip arşivi açılamadı: %s", yol);
        dosya = std::move(*d);
        return std::nullopt;
    }
    uint64_t uzunluk() const { return dosya.boyut(); }
    // Reads exactly n bytes at the offset.
    bool oku(uint64_t konum, void* hedef, size_t n) const { return dosya.oku(konum, hedef, n); }

private:
    OkumaDosyasi dosya;
};

Sonuc<std::vector<ZipGirdisi>> merkeziDizin(const Arsiv& arsiv) {
    const Hata zipDegil("zip arşivi okunamadı: geçerli bir zip dosyası değil");
    uint64_t boyut = arsiv.uzunluk();
    if (boyut < dizinSonuBoyu) return hataDon(zipDegil);

    // The end record lies in the last 22 bytes plus at most a 65535-byte comment.
    size_t kuyruk = static_cast<size_t>(std::min<uint64_t>(boyut, dizinSonuBoyu + 65535));
    std::vector<unsigned char> son(kuyruk);
    if (!arsiv.oku(boyut - kuyruk, son.data(), kuyruk)) return hataDon(zipDegil);
    long bulunan = -1;
    for (long i = static_cast<long>(kuyruk - dizinSonuBoyu); i >= 0; --i) {
        const unsigned char* p = son.data() + i;
        if (oku32(p) != dizinSonuImzasi) continue;
        if (i + dizinSonuBoyu + oku16(p + 20) > kuyruk) continue;
        bulunan = i;
        break;
    }
    if (bulunan < 0) return hataDon(zipDegil);
    uint64_t sonKonum = boyut - kuyruk + static_cast<uint64_t>(bulunan);
    const unsigned char* d = son.data() + bulunan;

    if (sonKonum >= 20) {
        unsigned char konum[4];
        if (arsiv.oku(sonKonum - 20, konum, 4) && oku32(konum) == zip64KonumImzasi) return hataDon(zip64Yok());
    }
    if (oku16(d + 4) != 0 || oku16(d + 6) != 0) return hataDon(Hata("çok parçalı zip arşivleri desteklenmiyor"));
    uint64_t sayi = oku16(d + 10);
    uint64_t dizinBoyu = oku32(d + 12);
    uint64_t dizinKonumu = oku32(d + 16);
    if (dizinKonumu > sonKonum || dizinBoyu > sonKonum - dizinKonumu)
        return hataDon(bozuk("merkezi dizin dosyanın dışında"));

    std::vector<unsigned char> dizin(static_cast<size_t>(dizinBoyu));
    if (!arsiv.oku(dizinKonumu, dizin.data(), dizin.size())) return hataDon(bozuk("merkezi dizin okunamadı"));

    std::vector<ZipGirdisi> girdiler;
    girdiler.reserve(static_cast<size_t>(sayi));
    size_t i = 0;
    for (uint64_t n = 0; n < sayi; ++n) {
        if (dizin.size() - i < merkeziBoy || oku32(dizin.data() + i) != merkeziImza)
            return hataDon(bozuk("merkezi dizin kaydı geçersiz"));
        const unsigned char* p = dizin.data() + i;
        size_t adBoyu = oku16(p + 28), ekBoyu = oku16(p + 30), notBoyu = oku16(p + 32);
        if (dizin.size() - i - merkeziBoy < adBoyu + ekBoyu + notBoyu)
            return hataDon(bozuk("merkezi dizin kaydı geçersiz"));
        ZipGirdisi g;
        uint16_t yapan = oku16(p + 4);
        g.bayraklar = oku16(p + 8);
        g.yontem = oku16(p + 10);
        g.crc = oku32(p + 16);
        g.sikisikBoyut = oku32(p + 20);
        g.acikBoyut = oku32(p + 24);
        g.yerelBaslik = oku32(p + 42);
        if (g.sikisikBoyut == 0xFFFFFFFF || g.acikBoyut == 0xFFFFFFFF || g.yerelBaslik == 0xFFFFFFFF)
            return hataDon(zip64Yok());
        g.ad.assign(reinterpret_cast<const char*>(p + merkeziBoy), adBoyu);
        uint32_t nitelik = oku32(p + 38);
        bool sonAyirici = !g.ad.empty() && (g.ad.back() == '/' || g.ad.back() == '\\');
        switch (yapan >> 8) {
            case 3:  // Unix: the mode in the high half
            case 19:
                g.klasor = ((nitelik >> 16) & 0170000) == 0040000;
                break;
            case 0:  // MS-DOS, VFAT, NTFS: the directory attribute
            case 11:
            case 14:
                g.klasor = (nitelik & 0x10) != 0;
                break;
            default:
                break;
        }
        g.klasor = g.klasor || sonAyirici;
        girdiler.push_back(std::move(g));
        i += merkeziBoy + adBoyu + ekBoyu + notBoyu;
    }
    return girdiler;
}

// Copies an entry's uncompressed content into the file, checking its size and CRC-32. Reads and
// writes go in pieces of up to 1 MiB; `dur` is polled between pieces (another entry failed).
HataVar icerikKopyala(const Arsiv& arsiv, const ZipGirdisi& g, uint64_t veriKonumu, YazmaDosyasi& cikti,
                      const std::function<bool()>& dur) {
    const Hata durduruldu("durduruldu");
    const size_t girdiBoyu = static_cast<size_t>(std::clamp<uint64_t>(g.sikisikBoyut, 1, okumaParcasi));
    std::unique_ptr<unsigned char[]> girdi(new unsigned char[girdiBoyu]);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t yazilan = 0;
    uint64_t kalan = g.sikisikBoyut;
    uint64_t konum = veriKonumu;
    auto disari = [&](const unsigned char* veri, size_t n) -> HataVar {
        yazilan += n;
        if (yazilan > g.acikBoyut) return bozuk(bicim("%s girdisi bildirilen boyundan uzun", g.ad));
        crc = crc32_z(crc, veri, n);
        if (dur && dur()) return durduruldu;
        return cikti.yaz(veri, n);
    };

    if (g.yontem == 0) {
        while (kalan > 0) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(kalan, girdiBoyu));
            if (!arsiv.oku(konum, girdi.get(), n)) return bozuk(bicim("%s girdisi okunamadı", g.ad));
            if (auto h = disari(girdi.get(), n)) return h;
            konum += n;
            kalan -= n;
        }
    } else {
        // The output piece fits the whole entry when it is small: one inflate call, one write.
        const size_t acikParca = static_cast<size_t>(std::clamp<uint64_t>(g.acikBoyut + 1, 4096, yazmaParcasi));
        std::unique_ptr<unsigned char[]> acik(new unsigned char[acikParca]);
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Hata("zip açıcı başlatılamadı");
        struct Bitir {
            z_stream* z;
            ~Bitir() { inflateEnd(z); }
        } bitir{&z};
        bool bitti = false;
        while (!bitti) {
            if (z.avail_in == 0) {
                if (kalan == 0) return bozuk(bicim("%s girdisi erken bitti", g.ad));
                size_t n = static_cast<size_t>(std::min<uint64_t>(kalan, girdiBoyu));
                if (!arsiv.oku(konum, girdi.get(), n)) return bozuk(bicim("%s girdisi okunamadı", g.ad));
                konum += n;
                kalan -= n;
                z.next_in = girdi.get();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = acik.get();
            z.avail_out = static_cast<uInt>(acikParca);
            int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                bitti = true;
            else if (r != Z_OK && r != Z_BUF_ERROR)
                return bozuk(bicim("%s girdisi açılamadı", g.ad));
            size_t uretilen = acikParca - z.avail_out;
            if (uretilen > 0)
                if (auto h = disari(acik.get(), uretilen)) return h;
        }
    }
    if (yazilan != g.acikBoyut) return bozuk(bicim("%s girdisinin boyu tutmadı", g.ad));
    if (crc != g.crc) return bozuk(bicim("%s girdisinin sağlaması (CRC-32) tutmadı", g.ad));
    return std::nullopt;
}

bool ayiriciMi(char c) { return c == '/' || c == '\\'; }

// Windows opens a device for these names, with any extension, in any folder.
bool aygitAdiMi(std::string_view parca) {
    auto ad = parca.substr(0, parca.find('.'));
    while (!ad.empty() && ad.back() == ' ') ad.remove_suffix(1);
    auto k = kucukHarf(std::string(ad));
    if (k == "con" || k == "prn" || k == "aux" || k == "nul") return true;
    return k.size() == 4 && (basliyor(k, "com") || basliyor(k, "lpt")) && k[3] >= '1' && k[3] <= '9';
}

// The name as Windows compares names: letters folded to one case (Latin, Greek and Cyrillic; the
// Turkish dotted and dotless i stay apart, as on NTFS). The text is valid UTF-8 here.
std::string adAnahtari(std::string_view ad) {
    std::string o;
    o.reserve(ad.size());
    for (size_t i = 0; i < ad.size();) {
        auto b = static_cast<unsigned char>(ad[i]);
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (size_t j = 1; j < n && i + j < ad.size(); ++j)
            c = (c << 6) | (static_cast<unsigned char>(ad[i + j]) & 0x3F);
        i += n;
        if (c >= 'A' && c <= 'Z')
            c += 0x20;
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            c += 0x20;
        else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
            // Pairs: even upper, odd lower, except U+0139..U+0148 and U+0179..U+017E (odd upper).
            bool tekBuyuk = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
            if (c == 0x178)
                c = 0xFF;
            else if (tekBuyuk ? (c % 2 == 1) : (c % 2 == 0))
                c += 1;
        } else if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
            c += 0x20;
        else if (c >= 0x410 && c <= 0x42F)
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        utf8Ekle(o, c);
    }
    return o;
}

}  // namespace

Sonuc<std::string> zipHedefYolu(std::string_view hedef, std::string_view girdiAdi) {
    const Hata gecersiz("zip içinde geçersiz yol");
    // Windows cannot name such a file, and the path conversion would throw.
    if (!utf8Gecerli(girdiAdi) || girdiAdi.find('\0') != std::string_view::npos) return hataDon(gecersiz);
    std::string ad(girdiAdi);
    std::replace(ad.begin(), ad.end(), '\\', '/');
    // Absolute, UNC and drive-letter names are refused on every system, and so is a colon
    // (a drive or a stream name on Windows).
    if (ad.empty() || ad.front() == '/' || ad.find(':') != std::string::npos) return hataDon(gecersiz);
    // Windows drops a trailing dot or blank (so "a." is "a", and "..." may be ".."), and opens a
    // device for a reserved name: refused on every system, so that an archive unpacks alike.
    size_t bas = 0;
    while (bas <= ad.size()) {
        size_t son = ad.find('/', bas);
        if (son == std::string::npos) son = ad.size();
        std::string_view parca(ad.data() + bas, son - bas);
        if (!parca.empty() && parca != "." && parca != "..") {
            if (parca.back() == '.' || parca.back() == ' ' || aygitAdiMi(parca)) return hataDon(gecersiz);
        }
        bas = son + 1;
    }
    while (!ad.empty() && ayiriciMi(ad.back())) ad.pop_back();

    // Joined and cleaned lexically, the name must stay below the target folder.
    std::string kok = yolBirlestir(hedef, "");
    std::string tam = yolBirlestir(kok, ad);
    std::string kokAyirici = yolBirlestir(kok, "x");
    kokAyirici.pop_back();  // the target folder with its separator, however it is written
    if (ad.empty() || tam.size() <= kokAyirici.size() || tam.compare(0, kokAyirici.size(), kokAyirici) != 0)
        return hataDon(gecersiz);
    // A relative target ("." or "../a") keeps a leading ".." after cleaning: below it means not "..".
    std::string_view kalan = std::string_view(tam).substr(kokAyirici.size());
    if (kalan == ".." || (kalan.size() > 2 && kalan.substr(0, 2) == ".." && ayiriciMi(kalan[2])))
        return hataDon(gecersiz);
    return tam;
}

Sonuc<std::vector<ZipGirdisi>> zipGirdileri(std::string_view yol) {
    Arsiv arsiv;
    if (auto h = arsiv.ac(yol)) return hataDon(*h);
    return merkeziDizin(arsiv);
}

namespace {

// One entry ready to be written: where it lands and where its data starts.
struct Plan {
    const ZipGirdisi* g;
    std::string yol;
    uint64_t veri = 0;
};

// Everything that can refuse the archive, before anything is written: the paths, names that
// would land on one file on Windows, entries that share bytes (many directory records pointing at
// one block unpack it many times), the sizes against the bounds, the local headers, encryption and
// the compression method.
HataVar planiKur(const Arsiv& arsiv, const std::vector<ZipGirdisi>& girdiler, std::string_view hedef,
                 const ZipSinirlari& s, std::vector<Plan>& klasorler, std::vector<Plan>& dosyalar) {
    std::vector<Plan> planlar;
    planlar.reserve(girdiler.size());
    for (const auto& g : girdiler) {
        auto yol = zipHedefYolu(hedef, g.ad);
        if (!yol) return yol.error();
        planlar.push_back({&g, std::move(*yol)});
    }

    // Paths relative to the target, folded: a file may share its key with nothing else, and no
    // file may be a folder of another entry.
    const size_t kokBoyu = zipHedefYolu(hedef, "a")->size() - 1;
    std::map<std::string, std::pair<bool, const std::string*>> anahtarlar;  // key -> (folder, name)
    auto cakisma = [](const std::string& a, const std::string& b) {
        return hata("zip içinde Windows'ta aynı dosyaya düşen girdiler var: %s, %s", a, b);
    };
    for (const auto& p : planlar) {
        std::string anahtar = adAnahtari(p.yol.substr(kokBoyu));
        std::replace(anahtar.begin(), anahtar.end(), '\\', '/');
        for (size_t k = anahtar.find('/'); k != std::string::npos; k = anahtar.find('/', k + 1)) {
            auto [it, yeni] = anahtarlar.try_emplace(anahtar.substr(0, k), true, &p.g->ad);
            if (!yeni && !it->second.first) return cakisma(*it->second.second, p.g->ad);
        }
        auto [it, yeni] = anahtarlar.try_emplace(anahtar, p.g->klasor, &p.g->ad);
        if (!yeni && (!p.g->klasor || !it->second.first)) return cakisma(*it->second.second, p.g->ad);
    }

    std::vector<std::pair<uint64_t, uint64_t>> araliklar;  // [local header, end of data)
    uint64_t toplam = 0;
    for (auto& p : planlar) {
        const auto& g = *p.g;
        if (g.klasor) {
            klasorler.push_back(std::move(p));
            continue;
        }
        if (g.bayraklar & 1) return hata("şifreli zip girdileri desteklenmiyor: %s", g.ad);
        if (g.yontem != 0 && g.yontem != 8) return hata("desteklenmeyen zip sıkıştırma yöntemi %d: %s", g.yontem, g.ad);
        unsigned char yerel[yerelBoy];
        if (!arsiv.oku(g.yerelBaslik, yerel, yerelBoy) || oku32(yerel) != yerelImza)
            return bozuk(bicim("%s girdisinin yerel başlığı geçersiz", g.ad));
        p.veri = g.yerelBaslik + yerelBoy + oku16(yerel + 26) + oku16(yerel + 28);
        if (p.veri > arsiv.uzunluk() || g.sikisikBoyut > arsiv.uzunluk() - p.veri)
            return bozuk(bicim("%s girdisi dosyanın dışında", g.ad));
        araliklar.emplace_back(g.yerelBaslik, p.veri + g.sikisikBoyut);
        toplam += g.acikBoyut;
        dosyalar.push_back(std::move(p));
    }
    std::sort(araliklar.begin(), araliklar.end());
    for (size_t i = 1; i < araliklar.size(); ++i)
        if (araliklar[i].first < araliklar[i - 1].second) return bozuk("girdiler aynı veriyi paylaşıyor");
    if (toplam > s.enFazlaAcik)
        return hata("zip arşivi çok büyük: açılınca %d MB olur, en fazla %d MB", toplam >> 20, s.enFazlaAcik >> 20);
    if (toplam > s.oranSerbest && toplam / std::max<uint64_t>(1, arsiv.uzunluk()) >= s.enFazlaOran)
        return hata("zip arşivi açılınca olağan dışı büyüyor: %d kat", toplam / std::max<uint64_t>(1, arsiv.uzunluk()));
    return std::nullopt;
}

}  // namespace

HataVar zipAc(std::string_view arsivYolu, std::string_view hedef, const ZipSinirlari& sinirlar) {
    Arsiv arsiv;
    if (auto h = arsiv.ac(arsivYolu)) return h;
    auto girdiler = merkeziDizin(arsiv);
    if (!girdiler) return girdiler.error();
    std::vector<Plan> klasorler, dosyalar;
    if (auto h = planiKur(arsiv, *girdiler, hedef, sinirlar, klasorler, dosyalar)) return h;

    // Folders first, each once, so that the workers only create files.
    std::set<std::string> gerekli;
    gerekli.insert(std::string(hedef));
    for (const auto& p : klasorler) gerekli.insert(p.yol);
    for (const auto& p : dosyalar) gerekli.insert(ustKlasor(p.yol));
    for (const auto& k : gerekli) klasorOlustur(k, 0755);

    // Entries are taken largest first, so that one big library does not end the run alone. The
    // first failure in archive order wins: the entries before it are finished, those after it are
    // not written (or removed), as if they had been unpacked one after the other.
    const size_t n = dosyalar.size();
    std::vector<size_t> sira(n);
    for (size_t i = 0; i < n; ++i) sira[i] = i;
    std::stable_sort(sira.begin(), sira.end(),
                     [&](size_t a, size_t b) { return dosyalar[a].g->sikisikBoyut > dosyalar[b].g->sikisikBoyut; });
    std::atomic<size_t> sonraki{0};
    std::atomic<size_t> ilkHata{n};
    std::vector<HataVar> hatalar(n);
    std::vector<char> yazildi(n, 0);

    auto calis = [&] {
        for (;;) {
            size_t s = sonraki.fetch_add(1);
            if (s >= n) return;
            size_t i = sira[s];
            if (i > ilkHata.load()) continue;
            const auto& p = dosyalar[i];
            auto dur = [&] { return i > ilkHata.load(std::memory_order_relaxed); };
            auto dosya = YazmaDosyasi::ac(p.yol, 0666);
            HataVar h;
            if (!dosya) {
                h = dosya.error();
            } else {
                h = icerikKopyala(arsiv, *p.g, p.veri, *dosya, dur);
                auto kapanis = dosya->kapat();
                if (!h) h = kapanis;
                if (h) dosyaSil(p.yol);  // no half-written file is left to pass for a good one
            }
            if (!h) {
                yazildi[i] = 1;
                continue;
            }
            if (dur()) continue;  // stopped for an earlier failure: not its own
            hatalar[i] = h;
            size_t eski = ilkHata.load();
            while (i < eski && !ilkHata.compare_exchange_weak(eski, i)) {
            }
        }
    };
    unsigned isci = sinirlar.iscSayisi ? sinirlar.iscSayisi : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    isci = static_cast<unsigned>(std::min<size_t>(isci, std::max<size_t>(n, 1)));
    {
        std::vector<Gorev> gorevler;
        for (unsigned k = 1; k < isci; ++k) gorevler.emplace_back(calis);
        calis();
    }  // every worker is joined here

    size_t ilk = ilkHata.load();
    if (ilk == n) return std::nullopt;
    for (size_t i = ilk + 1; i < n; ++i)
        if (yazildi[i]) dosyaSil(dosyalar[i].yol);
    return hatalar[ilk];
}
