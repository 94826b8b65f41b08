#include "server/indirme.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/http.hpp"
#include "core/metin.hpp"
#include "core/ozet.hpp"
#include "server/hazirlik.hpp"

namespace {

constexpr long long mebibayt = 1048576;

long long uzunlukOku(const HttpYanit& y) {
    auto metin = kirp(y.baslik("content-length"));
    long long n = -1;
    auto [son, hata] = std::from_chars(metin.data(), metin.data() + metin.size(), n);
    if (hata != std::errc() || son != metin.data() + metin.size()) return -1;
    return n;
}

}  // namespace

HataVar indir(std::string_view adres, std::string_view hedef, std::string_view sha, std::string_view ad, int bas,
              int son, std::chrono::milliseconds sure, const HazirlikIzleyici& izleyici) {
    HttpIstek istek;
    istek.url = std::string(adres);
    istek.zamanAsimi = sure;
    istek.yonlendirmeIzle = true;

    // The client hands over the body in chunks of at most 64 KiB from its one receive buffer;
    // each chunk is written and hashed at once, so nothing else is held in memory.
    bool yanitGeldi = false;
    int durum = 0;
    long long uzunluk = -1;
    long long toplam = 0;
    YazmaDosyasi dosya;
    Sha256 ozet;
    HataVar yerelHata;  // our own failure that made a receiver abort

    auto basAlici = [&](const HttpYanit& basi) {
        yanitGeldi = true;
        durum = basi.durum;
        if (durum != 200) return false;
        auto acilan = YazmaDosyasi::ac(hedef, 0666);
        if (!acilan) {
            yerelHata = acilan.error();
            return false;
        }
        dosya = std::move(*acilan);
        uzunluk = uzunlukOku(basi);
        return true;
    };
    auto govdeAlici = [&](const char* veri, size_t n) {
        if (n == 0) return true;
        if (auto h = dosya.yaz(veri, n)) {
            yerelHata = h;
            return false;
        }
        ozet.ekle(veri, n);
        toplam += static_cast<long long>(n);
        if (uzunluk > 0) {
            hazirlik.yaz(bicim("%s (%d / %d MB)", ad, toplam / mebibayt, uzunluk / mebibayt),
                         static_cast<int>(bas + (son - bas) * toplam / uzunluk), izleyici);
        }
        return true;
    };

    auto yanit = httpGonder(istek, basAlici, govdeAlici);
    std::string adMetni(ad);

    if (!yanitGeldi) return hata("%s: bağlantı kurulamadı", adMetni);
    if (durum != 200) return hata("%s: sunucu %d döndürdü", adMetni, durum);
    if (yerelHata) {
        if (dosya.acik()) dosya.kapat();
        return yerelHata;
    }
    if (!yanit) {
        dosya.kapat();
        return hata("%s: indirme yarıda kesildi", adMetni);
    }
    if (auto h = dosya.kapat()) return h;
    if (!sha.empty() && kucukHarf(ozet.bitirHex()) != kucukHarf(sha)) {
        dosyaSil(hedef);
        return hata("%s: dosya doğrulanamadı (SHA-256 tutmadı)", adMetni);
    }
    return std::nullopt;
}
