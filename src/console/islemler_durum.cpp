// Operations for status, components, start, kiosk and logs.
#include <algorithm>
#include <fstream>

#include "console/api.hpp"
#include "console/guncelle.hpp"
#include "console/islemler_ic.hpp"
#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gorev.hpp"
#include "core/klasor.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "server/bilesen.hpp"
#include "server/hazirlik.hpp"

namespace {

constexpr size_t kuyrukSatiri = 120;
constexpr size_t enFazlaKuyruk = 4u << 20;

// From the state record that the dispatch read: one read of "durum.json" per call.
json bilgi(const json&, const IslemBaglami& b) {
    Urun u = urun();
    HazirlikDurumu h = hazirlik.oku();
    return json{{"ok", true},
                {"urun", u.Ad},
                {"surum", std::string(programSurumu)},
                {"cihaz", bilgisayarAdi()},
                {"isletim", isletimAdi()},
                {"kurulu", varMi(configDosyasi())},
                {"sunucu", sunucuAdresi},
                {"bilesen_hazir", bilesenHazirMi()},
                {"hazirlik", {{"calisiyor", h.calisiyor}, {"adim", h.adim}, {"yuzde", h.yuzde}, {"hata", h.hataMetni}}},
                {"servis", servisDonemiAcik(b.durum)},
                {"kiosk", kioskAcik(b.durum.Kiosk)}};
}

json bilesenHazirlaIslemi(const json&, const IslemBaglami&) {
    // Not joined: the page polls the progress record, and a preparation may still run when the
    // program ends (its download is then abandoned).
    arkaPlanda([] { bilesenHazirla(); });
    return json{{"ok", true}};
}

json baslat(const json&, const IslemBaglami& b) {
    if (urun().Kip == "yerel" && !varMi(configDosyasi())) return konsol::hata("Kurulum tamamlanmadı.");
    b.hazir.kapat();  // closing twice is harmless: the watch sees one close
    return json{{"ok", true}};
}

json kiosk(const json& alanlar, const IslemBaglami&) {
    auto it = alanlar.find("acik");
    bool acik = it != alanlar.end() && it->is_boolean() && it->get<bool>();
    // Changed under the state lock from a fresh read: writing back the copy read at the start
    // of the call would undo whatever another task stored meanwhile (port, sign-in end).
    if (auto h = durumDegistir([&](Durum& d) { d.Kiosk = acik; })) return konsol::hata(h->metin);
    return json{{"ok", true}, {"mesaj", acik ? "Kasa kipi (kiosk) açıldı." : "Kasa kipi (kiosk) kapatıldı."}};
}

json gunlukler(const json&, const IslemBaglami&) {
    std::string uygulamaLoglari = yolBirlestir(depoKlasoru(), "logs");
    return json{{"ok", true},
                {"program", kuyruk(sonGunluk(yolBirlestir(veriKlasoru, "gunluk")), kuyrukSatiri)},
                {"php", kuyruk(yolBirlestir(uygulamaLoglari, "php-hata.log"), kuyrukSatiri)},
                {"uygulama", kuyruk(sonGunluk(uygulamaLoglari), kuyrukSatiri)}};
}

}  // namespace

std::vector<IslemTanimi> durumIslemleri() {
    return {{"bilgi", bilgi, false},
            {"bilesen-hazirla", bilesenHazirlaIslemi, false},
            {"baslat", baslat, false},
            {"kiosk", kiosk, true},
            {"gunlukler", gunlukler, true}};
}

std::string sonGunluk(std::string_view klasor) {
    auto liste = desenBul(klasor, "*.log");
    if (liste.empty()) return {};
    // Byte order of the names; every path has the same folder in front.
    return *std::max_element(liste.begin(), liste.end(),
                             [](const std::string& a, const std::string& b) { return dosyaAdi(a) < dosyaAdi(b); });
}

std::string kuyruk(std::string_view yol, size_t n) {
    if (yol.empty() || n == 0) return {};
    // From the end backwards, block by block: a log of any size costs only its tail.
    std::ifstream f(fsYol(yol), std::ios::binary);
    if (!f) return {};
    f.seekg(0, std::ios::end);
    auto sonKonum = f.tellg();
    if (sonKonum < 0) return {};
    constexpr long long blok = 64 * 1024;
    long long konum = static_cast<long long>(sonKonum);
    std::string t;  // the tail read so far
    size_t sayac = 0;
    size_t taranan = 0;  // bytes at the end of t already looked at
    bool sondakiAtlandi = false;
    for (;;) {
        long long al = std::min(blok, konum);
        if (al == 0) break;
        konum -= al;
        std::string parca(static_cast<size_t>(al), '\0');
        f.seekg(konum);
        if (!f.read(parca.data(), al)) return {};
        t.insert(0, parca);
        if (!sondakiAtlandi) {
            // The line feeds at the very end do not count.
            while (!t.empty() && t.back() == '\n') t.pop_back();
            if (t.empty() && konum > 0) continue;
            sondakiAtlandi = !t.empty() || konum == 0;
            taranan = 0;
        }
        // Walk back over n line feeds in the part not looked at yet.
        for (size_t i = t.size() - taranan; i > 0; --i) {
            if (t[i - 1] == '\n' && ++sayac == n) return t.substr(i);
        }
        taranan = t.size();
        // A file of few and endless lines: the last 4 MiB are tail enough.
        if (t.size() >= enFazlaKuyruk) return t.substr(t.size() - enFazlaKuyruk);
    }
    return t;
}
