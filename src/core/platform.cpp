#include "core/platform.hpp"

#include <charconv>

#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform_ic.hpp"
#include "core/urun.hpp"

void mesajKutusu(std::string_view baslik, std::string_view metin) {
    auto kayit = ortamDegeri("QUORVIN_TEST_MESAJ");
    if (!kayit.empty()) {
        dosyaEkle(kayit, std::string(baslik) + "\n" + std::string(metin) + "\n", 0600);
        return;
    }
    mesajKutusuGoster(baslik, metin);
}

std::string isletimAdiBicimle(std::string_view ham, std::string_view bosIse) {
    std::string_view ad = ham.empty() ? bosIse : ham;
    if (ad.size() > 70) {
        size_t n = 70;
        // Step back over continuation bytes so that the name stays valid UTF-8.
        while (n > 0 && (static_cast<unsigned char>(ad[n]) & 0xC0) == 0x80) --n;
        ad = ad.substr(0, n);
    }
    return std::string(ad) + " x64";
}

std::string windowsAdiKayittan(std::string_view urunAdi, std::string_view yapiNumarasi) {
    std::string ad = kirp(urunAdi);
    if (ad.empty()) return {};
    long long yapi = 0;
    auto yn = kirp(yapiNumarasi);
    auto [son, hata] = std::from_chars(yn.data(), yn.data() + yn.size(), yapi);
    bool sayi = hata == std::errc() && son == yn.data() + yn.size();
    if (sayi && yapi >= 22000) {
        auto on = ad.find("Windows 10");
        if (on != std::string::npos) ad.replace(on, 10, "Windows 11");
    }
    if (!basliyor(ad, "Microsoft ")) ad = "Microsoft " + ad;
    return ad;
}

void gizliKomut(SurecAyar& ayar) { ayar.gizli = true; }

std::string komutCikti(std::string_view program, const std::vector<std::string>& argumanlar) {
    SurecAyar ayar;
    ayar.program = std::string(program);
    ayar.argumanlar = argumanlar;
    ayar.ciktiYakala = true;
    gizliKomut(ayar);
    auto s = komutCalistir(ayar);
    if (!s || s->cikisKodu != 0) return {};
    return kirp(s->cikti);
}

bool anahtarVar(const std::vector<std::string>& argumanlar, std::string_view anahtar) {
    auto aranan = harfKatla(anahtar);
    for (const auto& a : argumanlar)
        if (harfKatla(a) == aranan) return true;
    return false;
}

bool kioskKarari(const std::vector<std::string>& argumanlar, std::optional<bool> kayitli, bool urunVarsayilani) {
    if (anahtarVar(argumanlar, "--kiosk")) return true;
    if (anahtarVar(argumanlar, "--pencere")) return false;
    if (kayitli) return *kayitli;
    return urunVarsayilani;
}

bool kioskAcik() { return kioskAcik(durumOku().Kiosk); }
bool kioskAcik(std::optional<bool> kayitliTercih) { return kioskKarari(komutSatiri(), kayitliTercih, urun().Kiosk); }

std::string mailtoBul(const std::vector<std::string>& argumanlar) {
    for (const auto& a : argumanlar)
        if (basliyor(kucukHarf(a), "mailto:")) return a;
    return {};
}

std::string mailtoArg() { return mailtoBul(komutSatiri()); }
