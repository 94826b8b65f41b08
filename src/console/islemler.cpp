#include "console/islemler.hpp"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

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
std::atomic<uint64_t> nesil{0};

// Entries are shared, not copied: a call takes a reference, not a copy of the handler.
using Tablo = std::map<std::string, std::shared_ptr<const Kayit>, std::less<>>;

// Built on first use with the console's own operations, so that registrations from static
// initializers of other files find it whatever the order.
Tablo& tablo() {
    static Tablo t = [] {
        Tablo m;
        auto koy = [&](std::string ad, IslemIsleyici i, bool giris) {
            m[std::move(ad)] = std::make_shared<const Kayit>(Kayit{std::move(i), giris});
        };
        for (auto liste : {durumIslemleri(), veriIslemleri()})
            for (auto& i : liste) koy(i.ad, std::move(i.isleyici), i.girisGerekir);
        koy(
            "servis-giris", [](const json& a, const IslemBaglami&) { return servisGiris(a); }, false);
        koy(
            "servis-cikis", [](const json& a, const IslemBaglami&) { return servisCikis(a); }, false);
        koy(
            "guncelle-denetle", [](const json& a, const IslemBaglami&) { return guncelleDenetleIslemi(a); }, false);
        koy(
            "guncelle-uygula", [](const json& a, const IslemBaglami&) { return guncelleUygulaIslemi(a); }, false);
        return m;
    }();
    return t;
}

std::shared_ptr<const Kayit> bul(std::string_view ad) {
    std::lock_guard k(tabloKilidi);
    auto& t = tablo();
    auto it = t.find(ad);
    if (it == t.end()) return nullptr;
    return it->second;
}

// Counts the operation's end on every way out, the exceptions of its handler included.
struct NesilSayaci {
    bool say;
    ~NesilSayaci() {
        if (say) nesil.fetch_add(1, std::memory_order_release);
    }
};

}  // namespace

void islemEkle(std::string ad, IslemIsleyici isleyici, bool girisGerekir) {
    auto kayit = std::make_shared<const Kayit>(Kayit{std::move(isleyici), girisGerekir});
    std::lock_guard k(tabloKilidi);
    tablo()[std::move(ad)] = std::move(kayit);
}

uint64_t islemNesli() { return nesil.load(std::memory_order_acquire); }

json islemCalistir(std::string_view ad, const json& alanlar, std::string_view kip, Sinyal& hazir,
                   std::function<bool()> baskaOrnek) {
    // Every PHP process that an operation starts learns whether a technician is signed in.
    static std::once_flag servisBagla;
    std::call_once(servisBagla, [] { yerelSunucu.servisAcikMiAyarla(servisAcik); });

    const Durum durum = durumOku();
    auto kayit = bul(ad);
    if (!kayit || !kayit->isleyici) return konsol::hata("Bilinmeyen işlem.");
    if (kayit->girisGerekir && !servisAcik()) return konsol::hata("Bu işlem için servis girişi gerekli.");
    NesilSayaci sayac{ad != "bilgi"};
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
