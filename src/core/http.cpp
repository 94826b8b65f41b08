#include "core/http.hpp"

#include "core/bicim.hpp"
#include "core/metin.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"

namespace httpIc {

std::string hataMetni(Tur tur, const std::string& ayrinti, std::chrono::milliseconds zamanAsimi) {
    switch (tur) {
        case Tur::ZamanAsimi:
            return bicim("zaman aşımı: istek %d ms içinde bitmedi (%s)", zamanAsimi.count(), ayrinti);
        case Tur::Baglanti:
            return bicim("bağlantı kurulamadı: %s", ayrinti);
        case Tur::Ad:
            return bicim("sunucu adı çözülemedi: %s", ayrinti);
        case Tur::Guvenli:
            return bicim("güvenli bağlantı kurulamadı: %s", ayrinti);
        case Tur::Yonlendirme:
            return bicim("yönlendirme izlenemedi: %s", ayrinti);
        case Tur::Yarida:
            return bicim("yanıt yarıda kesildi: %s", ayrinti);
        case Tur::Diger:
            break;
    }
    return bicim("HTTP isteği başarısız: %s", ayrinti);
}

HataVar hedefDenetle(const std::string& url) {
    auto u = urlCoz(url);
    if (!u || u->host.empty() || (u->sema != "http" && u->sema != "https")) return hata("geçersiz adres: %s", url);
    return std::nullopt;
}

void baslikSatiri(std::string_view satir, std::map<std::string, std::string>& basliklar) {
    auto iki = satir.find(':');
    if (iki == std::string_view::npos || iki == 0) return;
    auto ad = kucukHarf(kirp(satir.substr(0, iki)));
    if (ad.empty()) return;
    basliklar[ad] = kirp(satir.substr(iki + 1));
}

std::string kullaniciAraci() { return bicim("Quorvin/%s", programSurumu); }

}  // namespace httpIc
