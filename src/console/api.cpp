#include "console/api.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "console/islemler.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/http.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"

namespace {

constexpr size_t enFazlaYanit = 4 * 1024 * 1024;

std::mutex servisKoduKilit;
std::string servisKoduDegeri;

std::string buyukHarf(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

std::string apiKullaniciAraci() {
    return bicim("QUORVIN-%s/%s (%s)", buyukHarf(urun().Kod), programSurumu, isletimAdi());
}

Sonuc<json> api(const std::string& yolSon, const json& istek, std::chrono::milliseconds sure) {
    HttpIstek h;
    h.yontem = "POST";
    h.url = sunucuAdresi + yolSon;
    h.basliklar = {
        {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"User-Agent", apiKullaniciAraci()}};
    h.govde = istek.dump();
    h.zamanAsimi = sure;

    std::string govde;
    bool kesildi = false;
    int durum = 0;
    auto basi = [&](const HttpYanit& b) {
        durum = b.durum;
        return true;
    };
    auto yanit = httpGonder(h, basi, [&](const char* v, size_t n) {
        // Keep at most 4 MiB; the rest is not read.
        size_t kalan = enFazlaYanit - govde.size();
        govde.append(v, std::min(n, kalan));
        if (n > kalan) {
            kesildi = true;
            return false;
        }
        return true;
    });
    if (!yanit && !kesildi) return hataDon("İnternete ya da QUORVIN sunucusuna ulaşılamadı.");
    if (yanit) durum = yanit->durum;
    std::optional<json> sozluk;
    if (auto j = jsonCoz(govde); j && j->is_object()) sozluk = std::move(*j);
    if (durum == 503 || (sozluk && sozluk->contains("bakim") && (*sozluk)["bakim"] == true))
        return hataDon("Sunucu bakımda; program çevrimdışı çalışmaya devam eder.");
    if (sozluk) return *sozluk;
    return hataDon(bicim("Sunucudan beklenmeyen yanıt (HTTP %d).", durum));
}

bool servisAcik() { return servisDonemiAcik(durumOku()); }

bool servisDonemiAcik(const Durum& d) { return !d.ServisBitis.empty() && d.ServisBitis > rfc3339(); }

void servisKoduAyarla(const std::string& kod) {
    std::lock_guard k(servisKoduKilit);
    servisKoduDegeri = kod;
}

std::string servisKodu() {
    std::lock_guard k(servisKoduKilit);
    return servisKoduDegeri;
}

json servisGiris(const json& istek) {
    std::string kod;
    if (istek.is_object() && istek.contains("kod") && istek["kod"].is_string()) kod = istek["kod"];
    kod = buyukHarf(kirp(kod));
    auto yanit = api("/api/servis-dogrula", json{{"kod", kod}});
    if (!yanit) return konsol::hata(yanit.error().metin);
    if (yanit->contains("ok") && (*yanit)["ok"] == true) {
        auto bitis = rfc3339(std::chrono::system_clock::now() + std::chrono::hours(4));
        // The sign-in is open only once its end is stored.
        if (auto h = durumDegistir([&](Durum& d) { d.ServisBitis = bitis; })) return konsol::hata(h->metin);
        servisKoduAyarla(kod);
        gunluk("SERVİS girişi açıldı");
    }
    return *yanit;
}

json servisCikis(const json&) {
    // From a fresh read under the state lock, so that a sign-in landing now is not undone by a stale
    // copy. While the end stays stored the sign-in stays open, and so does its code.
    if (auto h = durumDegistir([](Durum& d) { d.ServisBitis.clear(); })) return konsol::hata(h->metin);
    servisKoduAyarla("");
    gunluk("SERVİS oturumu kapatıldı");
    return json{{"ok", true}, {"mesaj", "Servis oturumu kapatıldı."}};
}
