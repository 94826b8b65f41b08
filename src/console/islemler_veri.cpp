// Operations for company setup, backup, database check and data import.
#include <mutex>
#include <vector>

#include "console/islemler_ic.hpp"
#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "server/sunucu.hpp"

namespace {

// Backup, check, import and setup work on the same database file: one at a time.
std::mutex veriKilidi;

std::string canliVeritabani() { return yolBirlestir(depoKlasoru(), "dovel.sqlite"); }

json firmaKur(const json& alanlar, const IslemBaglami&) {
    std::lock_guard k(veriKilidi);
    if (varMi(configDosyasi())) return json{{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}};
    auto alan = [&](const char* ad) { return kirp(konsol::metin(alanlar, ad)); };
    json istek{{"kip", "masaustu"},        {"urun", urun().Kod},       {"firma", alan("firma")},    {"ad", alan("ad")},
               {"eposta", alan("eposta")}, {"parola", alan("parola")}, {"telefon", alan("telefon")}};
    if (istek["firma"].get_ref<const std::string&>().empty() || istek["ad"].get_ref<const std::string&>().empty() ||
        istek["eposta"].get_ref<const std::string&>().find('@') == std::string::npos ||
        karakterSayisi(istek["parola"].get_ref<const std::string&>()) < 8)
        return konsol::hata("Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.");
    return yerelSunucu.cli("kur", istek);
}

json yedek(const json&, const IslemBaglami&) {
    std::lock_guard k(veriKilidi);
    if (!varMi(configDosyasi())) return konsol::hata("Kurulum yok.");
    std::string hedef = yolBirlestir(veriKlasoru, "yedekler", urun().Kod + "-" + dosyaDamgasi() + ".sqlite");
    json y = yerelSunucu.cli("yedek", json{{"hedef", hedef}});
    if (konsol::ok(y)) y["mesaj"] = "Yedek alındı: " + hedef;
    return y;
}

json vtDenetle(const json&, const IslemBaglami&) {
    std::lock_guard k(veriKilidi);
    return yerelSunucu.cli("vt-denetle", json::object());
}

json veriAktar(const json& alanlar, const IslemBaglami& b) {
    std::lock_guard k(veriKilidi);
    std::string yol = kirp(konsol::metin(alanlar, "yol"));
    while (!yol.empty() && yol.front() == '"') yol.erase(0, 1);
    while (!yol.empty() && yol.back() == '"') yol.pop_back();
    if (yol.empty()) return konsol::hata("Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\dovel.sqlite).");
    if (!varMi(configDosyasi())) return konsol::hata("Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.");

    {
        auto f = OkumaDosyasi::ac(yol);
        // The core's text ("dosya açılamadı: YOL: NEDEN") begins the sentence.
        if (!f) return konsol::hata("D" + f.error().metin.substr(1));
        char bas[16] = {};
        if (!f->oku(0, bas, sizeof bas) || std::string_view(bas, 15) != "SQLite format 3")
            return konsol::hata("Seçilen dosya bir SQLite veritabanı değil.");
    }

    // A console of its own ("--servis") runs beside the product, whose PHP would keep serving
    // and writing while the file is replaced.
    if (b.baskaOrnek ? b.baskaOrnek() : baskaOrnekVar())
        return konsol::hata(
            bicim("%s açıkken eski veri aktarılamaz. Önce programı kapatın, ardından aktarımı "
                  "yeniden başlatın.",
                  urun().Ad));

    // The server that this program runs holds the database open; its watch starts it again.
    yerelSunucu.durdur();

    std::string canli = canliVeritabani();
    std::string onceki = yolBirlestir(veriKlasoru, "yedekler", "aktarim-oncesi-" + dosyaDamgasi() + ".sqlite");
    if (auto h = dosyaKopyala(canli, onceki)) return konsol::hata("Mevcut veri yedeklenemedi: " + h->metin);
    if (auto h = dosyaKopyala(yol, canli)) {
        dosyaKopyala(onceki, canli);
        return konsol::hata("Aktarım başarısız, eski hâline döndürüldü: " + h->metin);
    }
    // The old installation's journal must not be replayed into the new file.
    dosyaSil(canli + "-wal");
    dosyaSil(canli + "-shm");
    gunluk("SERVİS eski veri aktardı: %s (önceki yedek %s)", yol, onceki);

    json y = yerelSunucu.cli("vt-denetle", json::object());
    y["mesaj"] = "Eski veri aktarıldı. Önceki veri yedeklendi: " + onceki + "\n" + konsol::metin(y, "mesaj");
    return y;
}

}  // namespace

std::vector<IslemTanimi> veriIslemleri() {
    return {{"firma-kur", firmaKur, false},
            {"yedek", yedek, false},
            {"veri-aktar", veriAktar, true},
            {"vt-denetle", vtDenetle, true}};
}

HataVar dosyaKopyala(std::string_view kaynak, std::string_view hedef) {
    auto k = OkumaDosyasi::ac(kaynak);
    if (!k) return k.error();
    std::string gecici = std::string(hedef) + ".kopya";
    auto d = YazmaDosyasi::ac(gecici, 0666);
    if (!d) return d.error();

    HataVar h;
    std::vector<char> tampon(1 << 16);
    while (!h) {
        auto n = k->oku(tampon.data(), tampon.size());
        if (!n) {
            h = hata("dosya okunamadı: %s: %s", kaynak, n.error().metin);
            break;
        }
        if (*n == 0) break;  // end of the file
        h = d->yaz(tampon.data(), *n);
    }
    // On the disk before the rename: after a power cut the name holds the old or the whole file.
    if (!h) h = d->diskeYaz();
    if (h) {
        d->kapat();
        dosyaSil(gecici);
        return h;
    }
    if (auto kh = d->kapat()) return kh;
    return yenidenAdlandir(gecici, hedef);
}

size_t karakterSayisi(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t uz = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool gecerli = uz > 0 && i + uz <= s.size();
        for (size_t j = 1; gecerli && j < uz; ++j)
            if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) gecerli = false;
        i += gecerli ? uz : 1;
        ++n;
    }
    return n;
}
