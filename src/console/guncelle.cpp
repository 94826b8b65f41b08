#include "console/guncelle.hpp"

#include <thread>

#include "console/api.hpp"
#include "console/islemler.hpp"
#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/http.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "server/indirme.hpp"
#include "window/pencere.hpp"

namespace {

bool dogruMu(const json& j, const char* ad) {
    auto it = j.find(ad);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

json guncellemeJson(const GuncellemeBilgisi& b) {
    json j{{"var", b.Var}};
    if (!b.Surum.empty()) j["surum"] = b.Surum;
    if (!b.Baslik.empty()) j["baslik"] = b.Baslik;
    if (!b.Notlar.empty()) j["notlar"] = b.Notlar;
    if (b.Zorunlu) j["zorunlu"] = true;
    if (!b.Mesaj.empty()) j["mesaj"] = b.Mesaj;
    if (!b.Sha256.empty()) j["sha256"] = b.Sha256;
    return j;
}

json cihazBilgisi() {
    return json{{"cihaz_adi", bilgisayarAdi()},
                {"isletim", isletimAdi()},
                {"surum", std::string(programSurumu)},
                {"urun", urun().Kod}};
}

json guncellemeIstegi() {
    json j = cihazBilgisi();
    auto kod = servisKodu();
    if (!kod.empty() && servisAcik()) j["servis_kod"] = kod;
    return j;
}

Sonuc<GuncellemeBilgisi> guncellemeDenetle() {
    auto yanit = api("/api/surum", guncellemeIstegi());
    if (!yanit) return std::unexpected(yanit.error());
    const json& j = *yanit;
    if (!konsol::ok(j)) return hataDon(konsol::metin(j, "mesaj"));
    GuncellemeBilgisi b;
    b.Var = dogruMu(j, "guncelleme");
    b.Surum = konsol::metin(j, "surum");
    b.Baslik = konsol::metin(j, "baslik");
    b.Notlar = konsol::metin(j, "notlar");
    b.Mesaj = konsol::metin(j, "mesaj");
    b.Sha256 = konsol::metin(j, "sha256");
    b.Zorunlu = dogruMu(j, "zorunlu");
    auto simdi = rfc3339();
    durumDegistir([&](Durum& d) { d.SonGuncelleme = simdi; });
    return b;
}

std::string kurulumDosyaAdi(const std::string& surum) {
    std::string ad;
    for (char c : surum) {
        bool izinli = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
        ad += izinli ? c : '_';
    }
    return "guncelleme-" + ad + ".exe";
}

HataVar guncellemeUygula(std::chrono::milliseconds indirmeSinir, long long enFazla) {
    auto bilgi = guncellemeDenetle();
    if (!bilgi) return bilgi.error();
    if (!bilgi->Var) return Hata("Program güncel.");

    json istek = guncellemeIstegi();
    istek["surum"] = bilgi->Surum;
    HttpIstek h;
    h.yontem = "POST";
    h.url = sunucuAdresi + "/api/surum-indir";
    h.basliklar = {{"Content-Type", "application/json"}};
    h.govde = istek.dump();
    h.zamanAsimi = indirmeSinir;

    const std::string yol = yolBirlestir(veriKlasoru, kurulumDosyaAdi(bilgi->Surum));
    IndirmeAyari ayar;
    ayar.enFazla = enFazla;
    // A refusal comes as JSON (or any status but 200); its message is shown.
    ayar.dosyaMi = [](const HttpYanit& b) {
        return b.durum == 200 && b.baslik("content-type").find("json") == std::string::npos;
    };
    // The check's digest rules: a header that names another one is refused, not believed, since
    // whoever serves the file could set it. The header counts alone when the check gave none.
    const std::string denetimdeki = kucukHarf(kirp(bilgi->Sha256));
    ayar.dogrula = [&](const IndirmeSonucu& s) -> HataVar {
        std::string basliktaki = kucukHarf(kirp(s.Bas.baslik("x-content-sha256")));
        std::string beklenen = denetimdeki.empty() ? basliktaki : denetimdeki;
        bool celiskili = !denetimdeki.empty() && !basliktaki.empty() && basliktaki != denetimdeki;
        if (beklenen.empty() || celiskili || beklenen != s.Ozet)
            return Hata("İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).");
        return std::nullopt;
    };
    // Written beside the installer's name and renamed only once verified: a broken or refused
    // download leaves nothing behind, and nothing half-written is ever started.
    auto sonuc = dosyayaIndir(h, yol, ayar);
    using Tur = IndirmeSonucu::Tur;
    switch (sonuc.Bitis) {
        case Tur::Tamam:
            break;
        case Tur::YanitYok:
            return Hata("Güncelleme indirilemedi: bağlantı yok.");
        case Tur::Metin: {
            auto j = jsonCoz(sonuc.Govde);
            std::string mesaj = j ? konsol::metin(*j, "mesaj") : std::string();
            return hata("Güncelleme indirilemedi: %s", mesaj);
        }
        case Tur::Yarida:
            return Hata("Güncelleme indirme yarıda kesildi.");
        case Tur::CokBuyuk:
            return hata("Güncelleme indirilemedi: dosya %d MB sınırını aşıyor.", enFazla >> 20);
        case Tur::FazlaVeri:
            return Hata("Güncelleme indirilemedi: sunucu bildirdiğinden uzun bir dosya gönderdi.");
        case Tur::Yerel:
            return hata("Güncelleme indirilemedi: %s", sonuc.Neden ? sonuc.Neden->metin : std::string());
        case Tur::Dogrulanmadi:
            return sonuc.Neden;
    }
    const std::string& hesap = sonuc.Ozet;
    gunluk("güncelleme indirildi %s %s", bilgi->Surum, hesap);

    if (auto h2 = kurulumHazirla(yol)) return h2;
    SurecAyar s;
    s.program = yol;
    s.argumanlar = {"/S", "/GUNCELLEME"};
    s.gizli = true;
    auto p = surecBaslat(s);
    if (!p) return p.error();
    // Not waited for: the installer outlives the program.
    return std::nullopt;
}

json guncelleDenetleIslemi(const json&) {
    auto b = guncellemeDenetle();
    if (!b) return konsol::hata(b.error().metin);
    return json{{"ok", true}, {"guncelleme", guncellemeJson(*b)}};
}

json guncelleUygulaIslemi(const json&) {
    if (auto h = guncellemeUygula()) return konsol::hata(h->metin);
    // The answer leaves first; a program that ends meanwhile needs no quit request.
    arkaPlanda("güncelleme sonrası çıkış", [](std::stop_token dur) {
        if (!durBekle(dur, std::chrono::milliseconds(1500))) cikisIstegi.koy(Bos{});
    });
    return json{{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}};
}

void arkaPlanGuncellemeDenetimi(std::chrono::milliseconds gecikme) {
    // A stop ends the wait at once, and the check's request too (it runs in the task).
    arkaPlanda("güncelleme denetimi", [gecikme](std::stop_token dur) {
        if (durBekle(dur, gecikme)) return;
        auto b = guncellemeDenetle();
        if (b && b->Var) gunluk("güncelleme var: %s", b->Surum);
    });
}
