#include "core/http.hpp"

#include <algorithm>
#include <optional>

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

std::string adresCoz(std::string_view taban, std::string_view konum) {
    auto t = urlCoz(taban);
    if (!t || konum.empty()) return {};
    auto kucukBas = kucukHarf(std::string(konum.substr(0, std::min<size_t>(konum.size(), 8))));
    if (basliyor(kucukBas, "http://") || basliyor(kucukBas, "https://")) return std::string(konum);
    if (konum.find(':') != std::string_view::npos && konum.find(':') < konum.find_first_of("/?#"))
        return {};  // another scheme
    std::string koken = t->sema + "://" + (t->host.find(':') != std::string::npos ? "[" + t->host + "]" : t->host);
    if (t->portVar) koken += ":" + std::to_string(t->port);
    if (basliyor(konum, "//")) return t->sema + ":" + std::string(konum);
    if (konum.front() == '/') return koken + std::string(konum);
    if (konum.front() == '?') return koken + t->yol + std::string(konum);
    if (konum.front() == '#') return koken + t->yol + (t->sorgu.empty() ? "" : "?" + t->sorgu) + std::string(konum);
    // Relative to the base's folder.
    return koken + t->yol.substr(0, t->yol.rfind('/') + 1) + std::string(konum);
}

Sonuc<HttpIstek> yonlendirmeAdimi(const HttpIstek& istek, int durum, std::string_view konum) {
    std::string yeniAdres = adresCoz(istek.url, kirp(konum));
    auto eski = urlCoz(istek.url);
    auto yeni = urlCoz(yeniAdres);
    if (!eski || !yeni || yeni->host.empty() || (yeni->sema != "http" && yeni->sema != "https"))
        return hataDon(hataMetni(Tur::Yonlendirme, bicim("geçersiz adres: %s", konum), istek.zamanAsimi));
    // A page fetched over TLS never leads the call onto a plain connection.
    if (eski->sema == "https" && yeni->sema == "http")
        return hataDon(
            hataMetni(Tur::Yonlendirme, "https adresinden http adresine yönlendirme reddedildi", istek.zamanAsimi));
    HttpIstek sonraki = istek;
    sonraki.url = yeniAdres;
    std::string yontem = istek.yontem.empty() ? std::string("GET") : istek.yontem;
    bool govdeli = !istek.govde.empty() || (yontem != "GET" && yontem != "HEAD");
    if (!govdeli) return sonraki;
    if (durum == 307 || durum == 308) {
        // The body (a service code, say) goes again only where it was meant to go.
        bool ayniKoken =
            eski->sema == yeni->sema && kucukHarf(eski->host) == kucukHarf(yeni->host) && eski->port == yeni->port;
        if (!ayniKoken)
            return hataDon(hataMetni(Tur::Yonlendirme,
                                     bicim("istek gövdesi başka bir sunucuya yeniden gönderilmez: %s", yeniAdres),
                                     istek.zamanAsimi));
        return sonraki;
    }
    // 301, 302 and 303 after a request with a body: a GET without it, as browsers do.
    sonraki.yontem = "GET";
    sonraki.govde.clear();
    std::erase_if(sonraki.basliklar, [](const auto& b) {
        auto ad = kucukHarf(b.first);
        return ad == "content-type" || ad == "content-length" || ad == "content-encoding";
    });
    return sonraki;
}

}  // namespace httpIc

Sonuc<HttpYanit> httpGonder(const HttpIstek& istek, BaslikAlici basAlici, GovdeAlici govdeAlici) {
    if (auto h = httpIc::hedefDenetle(istek.url)) return hataDon(*h);
    if (!istek.yonlendirmeIzle) return httpIc::tekGonder(istek, basAlici, govdeAlici);

    // The call's time limit covers every hop.
    auto sonAn = std::chrono::steady_clock::now() + istek.zamanAsimi;
    HttpIstek adim = istek;
    for (int atlama = 0;; ++atlama) {
        std::optional<std::pair<int, std::string>> yonlendirme;
        auto bas = [&](const HttpYanit& b) {
            int d = b.durum;
            auto konum = b.baslik("location");
            if ((d == 301 || d == 302 || d == 303 || d == 307 || d == 308) && !konum.empty()) {
                yonlendirme.emplace(d, konum);
                return true;  // its body is read and dropped
            }
            return !basAlici || basAlici(b);
        };
        std::string govde;
        auto parca = [&](const char* v, size_t n) {
            if (yonlendirme) return true;
            if (govdeAlici) return govdeAlici(v, n);
            govde.append(v, n);
            return true;
        };
        auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(sonAn - std::chrono::steady_clock::now());
        if (kalan.count() <= 0)
            return hataDon(httpIc::hataMetni(httpIc::Tur::ZamanAsimi, "yönlendirmeler", istek.zamanAsimi));
        adim.zamanAsimi = kalan;
        auto y = httpIc::tekGonder(adim, bas, parca);
        if (!y) {
            if (!yonlendirme) return y;
            // A redirect's own body that breaks off does not matter.
        }
        if (!yonlendirme) {
            if (!govdeAlici) y->govde = std::move(govde);
            return y;
        }
        if (atlama >= istek.enFazlaYonlendirme)
            return hataDon(httpIc::hataMetni(httpIc::Tur::Yonlendirme,
                                             bicim("en fazla %d yönlendirme izlenir", istek.enFazlaYonlendirme),
                                             istek.zamanAsimi));
        auto sonraki = httpIc::yonlendirmeAdimi(adim, yonlendirme->first, yonlendirme->second);
        if (!sonraki) return hataDon(sonraki.error());
        sonraki->zamanAsimi = istek.zamanAsimi;
        adim = std::move(*sonraki);
    }
}
