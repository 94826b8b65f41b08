#include "server/indirme.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/metin.hpp"
#include "core/ozet.hpp"
#include "server/hazirlik.hpp"

namespace {

constexpr long long mebibayt = 1048576;
constexpr size_t parcaBoyu = 1 << 20;  // one write, one hash update
constexpr size_t parcaSayisi = 4;      // pieces in flight between the network and the two workers
constexpr size_t metinSiniri = 1 << 20;

long long uzunlukOku(const HttpYanit& y) {
    auto metin = kirp(y.baslik("content-length"));
    long long n = -1;
    auto [son, hata] = std::from_chars(metin.data(), metin.data() + metin.size(), n);
    if (metin.empty() || hata != std::errc() || son != metin.data() + metin.size() || n < 0) return -1;
    return n;
}

// The body's way to disk: the network thread copies into pieces of 1 MiB; one worker writes them,
// another hashes them, each in order, so neither the disk nor the digest holds up the socket.
class YazmaHatti {
public:
    explicit YazmaHatti(YazmaDosyasi d) : dosya(std::move(d)) {
        for (auto& p : parcalar) p = std::make_unique<char[]>(parcaBoyu);
        yazici = Gorev([this] { tuket(true); });
        ozetci = Gorev([this] { tuket(false); });
    }
    YazmaHatti(const YazmaHatti&) = delete;
    YazmaHatti& operator=(const YazmaHatti&) = delete;
    ~YazmaHatti() {
        {
            std::lock_guard k(kilit);
            iptal = true;
        }
        kosul.notify_all();
        yazici.bekle();
        ozetci.bekle();
    }

    // False once writing has failed: the download stops.
    bool ekle(const char* v, size_t n) {
        while (n > 0) {
            if (dolu == parcaBoyu && !teslimEt(true)) return false;
            size_t al = std::min(n, parcaBoyu - dolu);
            std::memcpy(parcalar[verilen % parcaSayisi].get() + dolu, v, al);
            dolu += al;
            v += al;
            n -= al;
        }
        return true;
    }

    // Hands over the last piece, waits for both workers and closes the file.
    HataVar bitir(std::string& ozetHex) {
        if (dolu > 0) teslimEt(false);
        {
            std::lock_guard k(kilit);
            son = true;
        }
        kosul.notify_all();
        yazici.bekle();
        ozetci.bekle();
        if (yazmaHatasi) return yazmaHatasi;
        if (auto h = dosya.kapat()) return h;
        ozetHex = ozet.bitirHex();
        return std::nullopt;
    }

    HataVar hata() {
        std::lock_guard k(kilit);
        return yazmaHatasi;
    }

private:
    // Passes the filled piece on; with `bekle`, waits until the next one is free again.
    bool teslimEt(bool bekle) {
        std::unique_lock k(kilit);
        boylar[verilen % parcaSayisi] = dolu;
        ++verilen;
        dolu = 0;
        kosul.notify_all();
        if (bekle) kosul.wait(k, [&] { return verilen - std::min(yazilan, ozetlenen) < parcaSayisi || yazmaHatasi; });
        return !yazmaHatasi;
    }

    void tuket(bool yazar) {
        size_t& sayac = yazar ? yazilan : ozetlenen;
        for (;;) {
            size_t i, n;
            {
                std::unique_lock k(kilit);
                kosul.wait(k, [&] { return sayac < verilen || son || iptal; });
                if (iptal || sayac >= verilen || (yazar && yazmaHatasi)) return;
                i = sayac % parcaSayisi;
                n = boylar[i];
            }
            if (yazar) {
                if (auto h = dosya.yaz(parcalar[i].get(), n)) {
                    std::lock_guard k(kilit);
                    yazmaHatasi = h;
                    kosul.notify_all();
                    return;
                }
            } else {
                ozet.ekle(parcalar[i].get(), n);
            }
            {
                std::lock_guard k(kilit);
                ++sayac;
            }
            kosul.notify_all();
        }
    }

    YazmaDosyasi dosya;
    Sha256 ozet;
    std::array<std::unique_ptr<char[]>, parcaSayisi> parcalar;
    std::array<size_t, parcaSayisi> boylar{};
    size_t dolu = 0;  // bytes in the piece being filled (network thread only)

    std::mutex kilit;
    std::condition_variable kosul;
    size_t verilen = 0, yazilan = 0, ozetlenen = 0;  // pieces handed over, written, hashed
    bool son = false, iptal = false;
    HataVar yazmaHatasi;

    Gorev yazici, ozetci;  // last: joined before the rest goes
};

// The state of one download, which the two receivers of the call fill in.
class Indirme {
public:
    using Tur = IndirmeSonucu::Tur;

    Indirme(std::string_view h, const IndirmeAyari& a) : hedef(h), ayar(a), gecici(std::string(h) + ".indiriliyor") {}

    bool basGeldi(const HttpYanit& b) {
        yanitGeldi = true;
        s.Bas = b;
        s.Uzunluk = uzunlukOku(b);
        dosyaya = ayar.dosyaMi ? ayar.dosyaMi(b) : b.durum == 200;
        if (!dosyaya) return true;
        // Refused before a byte is written: the disk is not the place to find out.
        if (s.Uzunluk > ayar.enFazla) {
            durduran = Tur::CokBuyuk;
            return false;
        }
        auto d = YazmaDosyasi::ac(gecici, 0666);
        if (!d) {
            durduran = Tur::Yerel;
            s.Neden = d.error();
            return false;
        }
        hat = std::make_unique<YazmaHatti>(std::move(*d));
        return true;
    }

    bool govdeGeldi(const char* v, size_t n) {
        if (!dosyaya) {
            if (s.Govde.size() < metinSiniri) s.Govde.append(v, std::min(n, metinSiniri - s.Govde.size()));
            return true;
        }
        if (n == 0) return true;
        s.Boyut += static_cast<long long>(n);
        if (s.Uzunluk >= 0 && s.Boyut > s.Uzunluk) {
            durduran = Tur::FazlaVeri;
            return false;
        }
        if (s.Boyut > ayar.enFazla) {
            durduran = Tur::CokBuyuk;
            return false;
        }
        if (!hat->ekle(v, n)) {
            durduran = Tur::Yerel;
            return false;
        }
        bildir();
        return true;
    }

    // What the call's end makes of the download: the file in place, or why not.
    IndirmeSonucu bitir(const Sonuc<HttpYanit>& yanit) {
        if (!yanitGeldi) return basarisiz(Tur::YanitYok);
        if (durduran) return basarisiz(*durduran);
        if (!dosyaya) {
            s.Bitis = Tur::Metin;
            return s;
        }
        if (!yanit || (s.Uzunluk >= 0 && s.Boyut != s.Uzunluk)) return basarisiz(Tur::Yarida);
        if (auto h = hat->bitir(s.Ozet)) {
            s.Neden = h;
            return basarisiz(Tur::Yerel);
        }
        hat.reset();
        bildir();
        if (ayar.dogrula) {
            if (auto h = ayar.dogrula(s)) {
                s.Neden = h;
                return basarisiz(Tur::Dogrulanmadi);
            }
        }
        if (auto h = yenidenAdlandir(gecici, hedef)) {
            s.Neden = h;
            return basarisiz(Tur::Yerel);
        }
        s.Bitis = Tur::Tamam;
        return s;
    }

private:
    void bildir() {
        if (!ayar.ilerleme || bildirilen == s.Boyut) return;
        bildirilen = s.Boyut;
        ayar.ilerleme(s.Boyut, s.Uzunluk);
    }

    IndirmeSonucu basarisiz(Tur t) {
        if (t == Tur::Yerel && !s.Neden && hat) s.Neden = hat->hata();
        hat.reset();  // the workers stop and the file closes before it goes
        if (dosyaya) dosyaSil(gecici);
        s.Bitis = t;
        s.Ozet.clear();
        return s;
    }

    std::string_view hedef;
    const IndirmeAyari& ayar;
    IndirmeSonucu s;
    const std::string gecici;
    bool yanitGeldi = false;
    bool dosyaya = false;
    std::optional<Tur> durduran;  // why one of our receivers stopped the call
    std::unique_ptr<YazmaHatti> hat;
    long long bildirilen = -1;
};

}  // namespace

IndirmeSonucu dosyayaIndir(const HttpIstek& istek, std::string_view hedef, const IndirmeAyari& ayar) {
    Indirme d(hedef, ayar);
    auto yanit = httpGonder(
        istek, [&](const HttpYanit& b) { return d.basGeldi(b); },
        [&](const char* v, size_t n) { return d.govdeGeldi(v, n); });
    return d.bitir(yanit);
}

HataVar indir(std::string_view adres, std::string_view hedef, std::string_view sha, std::string_view ad, int bas,
              int son, std::chrono::milliseconds sure, const HazirlikIzleyici& izleyici, long long enFazla) {
    HttpIstek istek;
    istek.url = std::string(adres);
    istek.zamanAsimi = sure;
    istek.yonlendirmeIzle = true;
    std::string adMetni(ad);

    IndirmeAyari ayar;
    ayar.enFazla = enFazla;
    // Reported whenever what the page shows changes (the whole megabytes or the percentage), so a
    // download that stalls shows what has arrived, and the text is not made for every piece.
    long long gosterilenMb = -1;
    int gosterilenYuzde = -1;
    ayar.ilerleme = [&](long long toplam, long long uzunluk) {
        if (uzunluk <= 0) return;
        const long long mb = toplam / mebibayt;
        const int yuzde = static_cast<int>(bas + (son - bas) * toplam / uzunluk);
        if (mb == gosterilenMb && yuzde == gosterilenYuzde) return;
        gosterilenMb = mb;
        gosterilenYuzde = yuzde;
        hazirlik.yaz(bicim("%s (%d / %d MB)", adMetni, mb, uzunluk / mebibayt), yuzde, izleyici);
    };
    ayar.dogrula = [&](const IndirmeSonucu& s) -> HataVar {
        if (!sha.empty() && s.Ozet != kucukHarf(sha)) return hata("%s: dosya doğrulanamadı (SHA-256 tutmadı)", adMetni);
        return std::nullopt;
    };

    auto s = dosyayaIndir(istek, hedef, ayar);
    using Tur = IndirmeSonucu::Tur;
    switch (s.Bitis) {
        case Tur::Tamam:
            return std::nullopt;
        case Tur::YanitYok:
            return hata("%s: bağlantı kurulamadı", adMetni);
        case Tur::Metin:
            return hata("%s: sunucu %d döndürdü", adMetni, s.Bas.durum);
        case Tur::Yarida:
            return hata("%s: indirme yarıda kesildi", adMetni);
        case Tur::CokBuyuk:
            return hata("%s: dosya çok büyük (en fazla %d MB)", adMetni, enFazla / mebibayt);
        case Tur::FazlaVeri:
            return hata("%s: sunucu bildirdiğinden uzun bir dosya gönderdi", adMetni);
        case Tur::Yerel:
        case Tur::Dogrulanmadi:
            break;
    }
    return s.Neden ? *s.Neden : Hata("indirme başarısız");
}
