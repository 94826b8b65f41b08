#include "console/islemler.hpp"

#include <map>
#include <mutex>
#include <optional>

#include "console/api.hpp"
#include "console/guncelle.hpp"
#include "console/islemler_ic.hpp"
#include "core/durum.hpp"
#include "core/gorev.hpp"
#include "server/sunucu.hpp"

namespace {

struct Kayit {
    IslemIsleyici isleyici;
    bool girisGerekir = false;
};

std::mutex tabloKilidi;

// Built on first use with the console's own operations, so that registrations from static
// initializers of other files find it whatever the order.
std::map<std::string, Kayit, std::less<>>& tablo() {
    static std::map<std::string, Kayit, std::less<>> t = [] {
        std::map<std::string, Kayit, std::less<>> m;
        auto ekle = [&](std::vector<IslemTanimi> liste) {
            for (auto& i : liste) m[i.ad] = Kayit{std::move(i.isleyici), i.girisGerekir};
        };
        ekle(durumIslemleri());
        ekle(veriIslemleri());
        m["servis-giris"] = Kayit{[](const json& a, const IslemBaglami&) { return servisGiris(a); }, false};
        m["servis-cikis"] = Kayit{[](const json& a, const IslemBaglami&) { return servisCikis(a); }, false};
        m["guncelle-denetle"] =
            Kayit{[](const json& a, const IslemBaglami&) { return guncelleDenetleIslemi(a); }, false};
        m["guncelle-uygula"] = Kayit{[](const json& a, const IslemBaglami&) { return guncelleUygulaIslemi(a); }, false};
        return m;
    }();
    return t;
}

std::optional<Kayit> bul(std::string_view ad) {
    std::lock_guard k(tabloKilidi);
    auto& t = tablo();
    auto it = t.find(ad);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void islemEkle(std::string ad, IslemIsleyici isleyici, bool girisGerekir) {
    std::lock_guard k(tabloKilidi);
    tablo()[std::move(ad)] = Kayit{std::move(isleyici), girisGerekir};
}

json islemCalistir(std::string_view ad, const json& alanlar, std::string_view kip, Sinyal& hazir,
                   std::function<bool()> baskaOrnek) {
    // Every PHP process that an operation starts learns whether a technician is signed in.
    static std::once_flag servisBagla;
    std::call_once(servisBagla, [] { yerelSunucu.servisAcikMiAyarla(servisAcik); });

    const Durum durum = durumOku();
    auto kayit = bul(ad);
    if (!kayit || !kayit->isleyici) return konsol::hata("Bilinmeyen işlem.");
    if (kayit->girisGerekir && !servisAcik()) return konsol::hata("Bu işlem için servis girişi gerekli.");
    static const json bos = json::object();
    return kayit->isleyici(alanlar.is_object() ? alanlar : bos, IslemBaglami{durum, kip, hazir, std::move(baskaOrnek)});
}

namespace konsol {

json hata(std::string_view mesaj) { return json{{"ok", false}, {"mesaj", std::string(mesaj)}}; }

bool ok(const json& yanit) {
    if (!yanit.is_object()) return false;
    auto it = yanit.find("ok");
    return it != yanit.end() && it->is_boolean() && it->get<bool>();
}

std::string metin(const json& yanit, std::string_view anahtar) {
    if (!yanit.is_object()) return {};
    auto it = yanit.find(anahtar);
    if (it == yanit.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace konsol
