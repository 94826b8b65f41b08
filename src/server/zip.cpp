#include "server/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/metin.hpp"

namespace {

constexpr uint32_t dizinSonuImzasi = 0x06054b50;
constexpr uint32_t zip64KonumImzasi = 0x07064b50;
constexpr uint32_t merkeziImza = 0x02014b50;
constexpr uint32_t yerelImza = 0x04034b50;
constexpr size_t dizinSonuBoyu = 22;
constexpr size_t merkeziBoy = 46;
constexpr size_t yerelBoy = 30;
constexpr size_t parcaBoyu = 65536;

uint16_t oku16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t oku32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

Hata bozuk(std::string_view neden) { return hata("zip arşivi bozuk: %s", neden); }
Hata zip64Yok() { return Hata("ZIP64 biçimindeki zip arşivleri desteklenmiyor"); }

class Arsiv {
public:
    HataVar ac(std::string_view yol) {
        auto d = OkumaDosyasi::ac(yol);
        if (!d) return hata("zip arşivi açılamadı: %s", yol);
        auto b = d->boyut();
        if (!b) return hata("zip arşivi açılamadı: %s", yol);
        dosya = std::move(*d);
        boyut = *b;
        return std::nullopt;
    }
    uint64_t uzunluk() const { return boyut; }
    // Reads exactly n bytes at the offset.
    bool oku(uint64_t konum, void* hedef, size_t n) {
        if (konum > boyut || n > boyut - konum) return false;
        return !dosya.konumdanOku(konum, hedef, n);
    }

private:
    OkumaDosyasi dosya;
    uint64_t boyut = 0;
};

Sonuc<std::vector<ZipGirdisi>> merkeziDizin(Arsiv& arsiv) {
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

// Copies an entry's uncompressed content into the file, checking its size and CRC-32.
HataVar icerikKopyala(Arsiv& arsiv, const ZipGirdisi& g, uint64_t veriKonumu, YazmaDosyasi& cikti) {
    std::vector<unsigned char> girdi(parcaBoyu);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t yazilan = 0;
    uint64_t kalan = g.sikisikBoyut;
    uint64_t konum = veriKonumu;
    auto disari = [&](const unsigned char* veri, size_t n) -> HataVar {
        yazilan += n;
        if (yazilan > g.acikBoyut) return bozuk(bicim("%s girdisi bildirilen boyundan uzun", g.ad));
        crc = crc32(crc, veri, static_cast<uInt>(n));
        return cikti.yaz(veri, n);
    };

    if (g.yontem == 0) {
        while (kalan > 0) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(kalan, parcaBoyu));
            if (!arsiv.oku(konum, girdi.data(), n)) return bozuk(bicim("%s girdisi okunamadı", g.ad));
            if (auto h = disari(girdi.data(), n)) return h;
            konum += n;
            kalan -= n;
        }
    } else {
        std::vector<unsigned char> acik(parcaBoyu);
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
                size_t n = static_cast<size_t>(std::min<uint64_t>(kalan, parcaBoyu));
                if (!arsiv.oku(konum, girdi.data(), n)) return bozuk(bicim("%s girdisi okunamadı", g.ad));
                konum += n;
                kalan -= n;
                z.next_in = girdi.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = acik.data();
            z.avail_out = static_cast<uInt>(acik.size());
            int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                bitti = true;
            else if (r != Z_OK && r != Z_BUF_ERROR)
                return bozuk(bicim("%s girdisi açılamadı", g.ad));
            size_t uretilen = acik.size() - z.avail_out;
            if (uretilen > 0)
                if (auto h = disari(acik.data(), uretilen)) return h;
        }
    }
    if (yazilan != g.acikBoyut) return bozuk(bicim("%s girdisinin boyu tutmadı", g.ad));
    if (crc != g.crc) return bozuk(bicim("%s girdisinin sağlaması (CRC-32) tutmadı", g.ad));
    return std::nullopt;
}

// Checks the local header and gives the offset of the entry's data.
Sonuc<uint64_t> girdiAc(Arsiv& arsiv, const ZipGirdisi& g) {
    if (g.bayraklar & 1) return hataDon(hata("şifreli zip girdileri desteklenmiyor: %s", g.ad));
    if (g.yontem != 0 && g.yontem != 8)
        return hataDon(hata("desteklenmeyen zip sıkıştırma yöntemi %d: %s", g.yontem, g.ad));
    unsigned char yerel[yerelBoy];
    if (!arsiv.oku(g.yerelBaslik, yerel, yerelBoy) || oku32(yerel) != yerelImza)
        return hataDon(bozuk(bicim("%s girdisinin yerel başlığı geçersiz", g.ad)));
    uint64_t veri = g.yerelBaslik + yerelBoy + oku16(yerel + 26) + oku16(yerel + 28);
    if (veri > arsiv.uzunluk() || g.sikisikBoyut > arsiv.uzunluk() - veri)
        return hataDon(bozuk(bicim("%s girdisi dosyanın dışında", g.ad)));
    return veri;
}

bool ayiriciMi(char c) { return c == '/' || c == '\\'; }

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
    // Segments of dots and blanks other than "." and ".." may be read as either by Windows.
    size_t bas = 0;
    while (bas <= ad.size()) {
        size_t son = ad.find('/', bas);
        if (son == std::string::npos) son = ad.size();
        std::string_view parca(ad.data() + bas, son - bas);
        if (!parca.empty() && parca != "." && parca != ".." && parca.find_first_not_of(". ") == std::string_view::npos)
            return hataDon(gecersiz);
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

// Refuses an archive whose entries share bytes (many directory records pointing at one block
// unpack it many times) or whose declared sizes pass the bounds, before anything is written.
HataVar sinirlariDenetle(Arsiv& arsiv, const std::vector<ZipGirdisi>& girdiler, const ZipSinirlari& s) {
    std::vector<std::pair<uint64_t, uint64_t>> araliklar;  // [local header, end of data)
    uint64_t toplam = 0;
    for (const auto& g : girdiler) {
        if (g.klasor) continue;
        unsigned char yerel[yerelBoy];
        if (!arsiv.oku(g.yerelBaslik, yerel, yerelBoy) || oku32(yerel) != yerelImza)
            return bozuk(bicim("%s girdisinin yerel başlığı geçersiz", g.ad));
        uint64_t veri = g.yerelBaslik + yerelBoy + oku16(yerel + 26) + oku16(yerel + 28);
        araliklar.emplace_back(g.yerelBaslik, veri + g.sikisikBoyut);
        toplam += g.acikBoyut;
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
    if (auto h = sinirlariDenetle(arsiv, *girdiler, sinirlar)) return h;

    klasorOlustur(hedef, 0755);
    std::string sonKlasor;  // the parent made last, to skip repeating it for every file
    for (const auto& g : *girdiler) {
        auto yol = zipHedefYolu(hedef, g.ad);
        if (!yol) return yol.error();
        if (g.klasor) {
            klasorOlustur(*yol, 0755);
            continue;
        }
        auto ust = ustKlasor(*yol);
        if (ust != sonKlasor) {
            klasorOlustur(ust, 0755);
            sonKlasor = ust;
        }
        auto veri = girdiAc(arsiv, g);
        if (!veri) return veri.error();
        auto dosya = YazmaDosyasi::ac(*yol, 0666);
        if (!dosya) return dosya.error();
        auto kopyaHatasi = icerikKopyala(arsiv, g, *veri, *dosya);
        auto kapatmaHatasi = dosya->kapat();
        if (kopyaHatasi || kapatmaHatasi) {
            dosyaSil(*yol);  // no half-written file is left to pass for a good one
            return kopyaHatasi ? kopyaHatasi : kapatmaHatasi;
        }
    }
    return std::nullopt;
}
