#include "core/urun.hpp"

#include "core/ayarlar.hpp"

const std::map<std::string, Urun>& katalog() {
    static const std::map<std::string, Urun> k = [] {
        std::map<std::string, Urun> m;
        auto ekle = [&](Urun u) { m.emplace(u.Kod, std::move(u)); };
        ekle({"nakro", "NAKRO", "Market ve mağaza kasası", "yerel", "", "#e21e26", false, false, "", false, "NAKRO"});
        ekle({"dovel", "DOVEL Masaüstü", "Ön muhasebe, genel muhasebe ve ERP", "yerel", "", "#e21e26", false, false, "",
              false, "DOVEL"});
        ekle({"ravik", "RAVIK Kasa", "Restoran, kafe ve mağaza satış noktası", "bulut",
              std::string(ayar::ravikBulutAdresi), "#e21e26", false, false, "giris", false, "RAVIK"});
        ekle({"lunet", "LUNET", "Kurumsal e-posta", "bulut", std::string(ayar::lunetBulutAdresi), "#0a0f1c", false,
              false, "posta", true, "LUNET"});
        return m;
    }();
    return k;
}

Urun urunBul(std::string_view kod) {
    const auto& k = katalog();
    auto it = k.find(std::string(kod));
    if (it == k.end()) it = k.find("nakro");
    return it->second;
}

Urun urun() { return urunBul(urunKodu ? urunKodu : ""); }
