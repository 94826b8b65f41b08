#include "window/kurtarma.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "core/gunluk.hpp"
#include "core/url.hpp"
#include "resources/gomulu.hpp"
#include "window/yerlesik.hpp"

namespace {

std::string htmlKacir(std::string_view s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            case '"':
                o += "&quot;";
                break;
            case '\'':
                o += "&#39;";
                break;
            default:
                o += c;
        }
    }
    return o;
}

// A JSON text that can stand inside a script element.
std::string betikIcinJson(std::string_view s) {
    std::string j = nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string o;
    for (char c : j) {
        if (c == '<')
            o += "\\u003c";
        else
            o += c;
    }
    return o;
}

void degistir(std::string& metin, std::string_view ad, std::string_view deger) {
    for (size_t i = metin.find(ad); i != std::string::npos; i = metin.find(ad, i + deger.size()))
        metin.replace(i, ad.size(), deger);
}

bool webAdresi(std::string_view adres) {
    auto u = urlCoz(adres);
    return u && (u->sema == "http" || u->sema == "https");
}

// A colour of the catalogue, or the default red when it is not a plain "#rrggbb".
std::string renk(const std::string& r) {
    bool gecerli = r.size() == 7 && r[0] == '#' && std::all_of(r.begin() + 1, r.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c));
                   });
    return gecerli ? r : "#e21e26";
}

}  // namespace

int yenidenDenemeSaniyesi(int deneme) {
    static constexpr int adimlar[] = {5, 10, 20};
    if (deneme < 0) deneme = 0;
    return deneme < 3 ? adimlar[deneme] : 30;
}

std::string cevrimdisiSayfasi(const Urun& u, std::string_view adres, int saniye) {
    auto url = urlCoz(adres);
    std::string host = url ? url->hostPort : std::string(adres);
    // A local product's server is on this computer: the network is not what to check.
    const char* denetimler = u.Kip == "yerel"
                                 ? "<li>Program yerel sunucuyu yeniden başlatıyor; birkaç saniye bekleyin.</li>"
                                   "<li>Sorun sürerse programı kapatıp yeniden açın.</li>"
                                   "<li>Bilgisayarın diskinde yer kaldığından emin olun.</li>"
                                 : "<li>Ağ kablosunun bilgisayara ve modeme takılı olduğunu</li>"
                                   "<li>Kablosuz (Wi-Fi) bağlantısının açık olduğunu</li>"
                                   "<li>Modemin açık olduğunu ve internete bağlandığını</li>";
    std::string s(gomuluKaynak("cevrimdisi.html"));
    // The values that come from outside go in last, so none of them is read as a mark.
    degistir(s, "{{DENETIMLER}}", denetimler);
    degistir(s, "{{SANIYE}}", std::to_string(saniye));
    degistir(s, "{{RENK}}", renk(u.Renk));
    degistir(s, "{{ADRES_JSON}}", betikIcinJson(adres));
    degistir(s, "{{AD}}", htmlKacir(u.Ad));
    degistir(s, "{{HOST}}", htmlKacir(host));
    return s;
}

std::optional<CevrimdisiGosterim> SayfaKurtarici::gezinmeBitti(GezinmeSonucu sonuc, const std::string& adres) {
    if (sonuc == GezinmeSonucu::iptal) return std::nullopt;
    if (sonuc == GezinmeSonucu::tamam) {
        if (hal == Hal::sayfaYukleniyor) {
            hal = Hal::sayfada;  // the shell's page itself has loaded
        } else if (hal == Hal::sayfada) {
            hal = Hal::uygulama;  // the retry reached the application
            denemeSayisi = 0;
        }
        if (hal == Hal::uygulama && webAdresi(adres)) sonAdres = adres;
        return std::nullopt;
    }
    // The second report of one failure comes while the page is on its way.
    if (hal == Hal::sayfaYukleniyor) return std::nullopt;
    // Another site that cannot be reached is not the application being down.
    if (disAdresMi(uygulama, adres)) return std::nullopt;
    if (webAdresi(adres)) sonAdres = adres;
    // A retry from the page that failed waits longer the next time.
    denemeSayisi = hal == Hal::sayfada ? denemeSayisi + 1 : 0;
    int saniye = yenidenDenemeSaniyesi(denemeSayisi);
    hal = Hal::sayfaYukleniyor;
    gunluk("uygulama adresine ulaşılamadı, bağlantı sayfası gösteriliyor (%d sn)", saniye);
    return CevrimdisiGosterim{cevrimdisiSayfasi(urun(), sonAdres, saniye), sonAdres, saniye};
}

std::optional<CevrimdisiGosterim> SayfaKurtarici::sayfayiYenile() {
    if (hal == Hal::uygulama) return std::nullopt;
    hal = Hal::sayfaYukleniyor;
    int saniye = yenidenDenemeSaniyesi(denemeSayisi);
    return CevrimdisiGosterim{cevrimdisiSayfasi(urun(), sonAdres, saniye), sonAdres, saniye};
}

bool SayfaKurtarici::surecKapandi(Saat::time_point simdi) {
    bool ikinci = sonKapanma && simdi - *sonKapanma < surecKapanmaAraligi;
    sonKapanma = simdi;
    if (ikinci) return false;
    gunluk("sayfa süreci kapandı, yeniden yükleniyor");
    return true;
}

// ---- the window's rules over its engine's events

void YerlesikTemel::gezinmeBitti(GezinmeSonucu sonuc, const std::string& adres) {
    auto g = kurtarici.gezinmeBitti(sonuc, adres);
    if (!g) return;
    // Not inside the engine's own event: the failed navigation is still being wound up.
    uiDa([this, g = std::move(*g)] { kendiSayfasiniGoster(g); });
}

void YerlesikTemel::sayfaSureciKapandi() {
    if (kurtarici.surecKapandi(SayfaKurtarici::Saat::now())) {
        if (auto g = kurtarici.sayfayiYenile())
            uiDa([this, g = std::move(*g)] { kendiSayfasiniGoster(g); });
        else
            uiDa([this] { yenidenYukle(); });
        return;
    }
    // A second end within the minute: the page cannot be kept alive in this window.
    gunluk("yerleşik pencerenin sayfa süreci beklenmedik biçimde sonlandı");
    cokmeyleBitir();
}
