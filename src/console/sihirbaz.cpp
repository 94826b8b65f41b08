#include "console/sihirbaz.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "console/http_sunucu.hpp"
#include "console/islemler.hpp"
#include "console/sihirbaz_sunucu.hpp"
#include "core/ag.hpp"
#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "resources/gomulu.hpp"
#include "window/pencere.hpp"

namespace {

constexpr size_t govdeSiniri = 1 << 20;

const Basliklar ortakBasliklar = {{"Cache-Control", "no-store"}, {"X-Frame-Options", "DENY"}};

Yanit yetkisiz() {
    Yanit y;
    y.durum = 403;
    y.basliklar = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
    y.govde = "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n";
    return y;
}

// A page that another site reached through a name it points at 127.0.0.1 would carry that
// name here; only our own address may see the page or call an operation.
bool kendiAdresimiz(std::string_view otorite, int port) {
    std::string p = ":" + std::to_string(port);
    if (!bitiyor(otorite, p)) return false;
    auto ad = kucukHarf(otorite.substr(0, otorite.size() - p.size()));
    return ad == "127.0.0.1" || ad == "localhost";
}

std::string islemAdi(std::string_view yol) {
    while (!yol.empty() && yol.front() == '/') yol.remove_prefix(1);
    while (!yol.empty() && yol.back() == '/') yol.remove_suffix(1);
    return std::string(yol);
}

}  // namespace

// ---- the record and its answers ----------------------------------------------------

Sihirbaz::Sihirbaz(std::string j, std::string k, int p) : jeton(std::move(j)), kip(std::move(k)), port(p) {}

Yanit Sihirbaz::istegiKarsila(const IstekBasi& istek, GovdeOkuyucu& govde) {
    if (!kendiAdresimiz(istek.otorite, port)) return yetkisiz();

    if (istek.yontem == "GET") {
        Yanit y;
        if (istek.yol == "/ikon.png") {
            y.basliklar = {{"Content-Type", "image/png"}};
            y.govde = std::string(konsolIkonu());
            return y;
        }
        std::string_view sayfaKipi = basliyor(istek.yol, "/servis") ? std::string_view("servis") : kip;
        y.basliklar = {{"Content-Type", "text/html; charset=utf-8"},
                       {"Content-Security-Policy", "default-src 'self' 'unsafe-inline'; img-src 'self' data:"}};
        y.govde = konsolSayfasiDoldur(sayfaKipi);
        return y;
    }

    auto gelenJeton = istek.baslik("X-Jeton");
    if (istek.yontem != "POST" || !gelenJeton || !sabitSureliEsit(*gelenJeton, jeton)) return yetkisiz();

    auto metin = govde.oku(govdeSiniri);
    if (!metin) {
        // The body never arrived whole: there is no request to run, and nobody to answer.
        Yanit y;
        y.durum = 400;
        y.basliklar = {{"Content-Type", "text/plain; charset=utf-8"}};
        y.govde = "400 Bad Request";
        return y;
    }
    Yanit y;
    y.basliklar = {{"Content-Type", "application/json; charset=utf-8"}};
    auto alanlar = ilkJsonNesnesi(*metin);
    if (!alanlar) {
        // A cut-off `{"acik":tr` must not run the operation as if no field had been sent.
        y.durum = 400;
        y.govde = htmlGuvenliJson(konsol::hata("İstek gövdesi geçerli bir JSON nesnesi değil.")) + "\n";
        return y;
    }
    y.govde = htmlGuvenliJson(islem(islemAdi(istek.yol), *alanlar)) + "\n";
    return y;
}

json Sihirbaz::islem(std::string_view ad, const json& alanlar) {
    return islemCalistir(ad, alanlar, kip, hazir, baskaOrnek);
}

// ---- token, page, answer text ---------------------------------------------------------

Sonuc<std::string> yeniJeton() {
    auto r = guvenliRastgele(18);
    if (!r) return hataDon(r.error());
    return urlGuvenliBase64(*r);
}

bool sabitSureliEsit(std::string_view a, std::string_view b) {
    // Every byte of the longer one is looked at; only the lengths may show.
    size_t n = std::max(a.size(), b.size());
    unsigned fark = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        fark |= static_cast<unsigned>(x ^ y);
    }
    return fark == 0;
}

std::string sablonDoldur(std::string_view sablon, const std::map<std::string, std::string, std::less<>>& degerler) {
    std::string o;
    o.reserve(sablon.size() + 256);
    size_t i = 0;
    while (i < sablon.size()) {
        size_t a = sablon.find("{{", i);
        if (a == std::string_view::npos) {
            o.append(sablon.substr(i));
            break;
        }
        o.append(sablon.substr(i, a - i));
        size_t b = sablon.find("}}", a + 2);
        if (b != std::string_view::npos) {
            auto it = degerler.find(sablon.substr(a + 2, b - a - 2));
            if (it != degerler.end()) {
                o.append(it->second);
                i = b + 2;
                continue;
            }
        }
        // Not a placeholder: the braces stay and the scan goes on right after the first one.
        o.push_back('{');
        i = a + 1;
    }
    return o;
}

std::string konsolSayfasiDoldur(std::string_view kip) {
    Urun u = urun();
    return sablonDoldur(konsolSayfasi(), {{"SURUM", std::string(programSurumu)},
                                          {"KIP", std::string(kip)},
                                          {"URUN", u.Ad},
                                          {"ACIKLAMA", u.Aciklama},
                                          {"RENK", u.Renk},
                                          {"URUN_KOD", u.Kod}});
}

std::string htmlGuvenliJson(const json& j) {
    std::string ham = j.dump(-1, ' ', false, json::error_handler_t::replace);
    // Most answers hold none of those bytes and go as they are.
    if (std::none_of(ham.begin(), ham.end(), [](char c) { return c == '<' || c == '>' || c == '&' || c == '\xE2'; }))
        return ham;
    std::string o;
    o.reserve(ham.size() + 16);
    // These bytes occur only inside texts (keys included), so the whole text can be rewritten.
    for (size_t i = 0; i < ham.size(); ++i) {
        char c = ham[i];
        if (c == '<')
            o += "\\u003c";
        else if (c == '>')
            o += "\\u003e";
        else if (c == '&')
            o += "\\u0026";
        else if (c == '\xE2' && i + 2 < ham.size() && ham[i + 1] == '\x80' &&
                 (ham[i + 2] == '\xA8' || ham[i + 2] == '\xA9')) {
            o += ham[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else
            o += c;
    }
    return o;
}

// ---- the server of one opening --------------------------------------------------------

Sonuc<std::unique_ptr<KonsolSunucusu>> KonsolSunucusu::ac(std::string kip, KonsolSinirlari sinirlar) {
    auto jeton = yeniJeton();
    if (!jeton) return hataDon(jeton.error());
    auto dinleyici = Dinleyici::dinle("127.0.0.1", 0);
    if (!dinleyici) return hataDon(dinleyici.error());

    std::unique_ptr<KonsolSunucusu> k(new KonsolSunucusu());
    k->sihirbaz = std::make_shared<Sihirbaz>(std::move(*jeton), std::move(kip), dinleyici->port());
    HttpAyari ayar;
    ayar.basSuresi = sinirlar.basSuresi;
    ayar.govdeSuresi = sinirlar.govdeSuresi;
    ayar.yazmaSuresi = sinirlar.yazmaSuresi;
    ayar.enFazlaBaglanti = sinirlar.enFazlaBaglanti;
    ayar.ortakBasliklar = ortakBasliklar;
    auto s = k->sihirbaz;
    k->sunucu = std::make_unique<HttpSunucu>(
        [s](const IstekBasi& b, GovdeOkuyucu& g) { return s->istegiKarsila(b, g); }, std::move(ayar));
    k->sunucu->baslat(std::move(*dinleyici));
    return k;
}

KonsolSunucusu::~KonsolSunucusu() { durdur(); }

int KonsolSunucusu::port() const { return sihirbaz->port; }
const std::string& KonsolSunucusu::jeton() const { return sihirbaz->jeton; }
Sinyal& KonsolSunucusu::hazir() { return sihirbaz->hazir; }
std::shared_ptr<Sihirbaz> KonsolSunucusu::kayit() const { return sihirbaz; }
void KonsolSunucusu::durdur() {
    if (sunucu) sunucu->durdur();
}
size_t KonsolSunucusu::acikBaglanti() const { return sunucu ? sunucu->acikBaglanti() : 0; }

std::string KonsolSunucusu::adres() const {
    std::string a = bicim("http://127.0.0.1:%d/", sihirbaz->port);
    if (sihirbaz->kip == "servis") a += "servis";
    return a + "#" + sihirbaz->jeton;
}

// ---- opening ------------------------------------------------------------------------------

SihirbazAyari varsayilanSihirbazAyari() {
    SihirbazAyari a;
    a.pencereAc = [](const PencereAyar& p) { return uygulamaPenceresi(p); };
    a.pencereKapat = [] { pencereKapat(); };
    a.kapatildiMi = [] { return pencereKapatildiMi(); };
    a.hataGoster = [](std::string_view metin) { mesajKutusu(urun().Ad, metin); };
    a.adresKaydi = ortamDegeri("QUORVIN_TEST_KONSOL");
    return a;
}

bool sihirbazCalistir(std::string_view kip, const SihirbazAyari& ayar) {
    auto sunucu = KonsolSunucusu::ac(std::string(kip), ayar.sinirlar);
    if (!sunucu) {
        if (ayar.hataGoster) ayar.hataGoster("Kurulum ekranı açılamadı: " + sunucu.error().metin);
        return false;
    }
    auto kayit = (*sunucu)->kayit();

    // The completion watch. It ends, and is joined, before this call returns, so that a late
    // "baslat" can never close a window that opens after the console.
    struct Tamamlanma {
        Sinyal tamam;  // the local completion queue
        Sinyal bitti;  // this call is returning
    };
    auto t = std::make_shared<Tamamlanma>();
    Gorev izleme([kayit, t, kapat = ayar.pencereKapat, sure = ayar.enUzunBekleme] {
        if (ilkiniBekle(sure, t->bitti, kayit->hazir).hangisi != 1) return;
        // Let the answer to "baslat" reach the page before the window and the server go; a
        // window that was closed meanwhile is gone, and the next one is not ours to close.
        if (t->bitti.bekle(std::chrono::milliseconds(300))) return;
        t->tamam.kapat();
        if (kapat) kapat();
    });
    struct Bitis {
        std::shared_ptr<Tamamlanma> t;
        Gorev& izleme;
        ~Bitis() {
            t->bitti.kapat();
            izleme.bekle();
        }
    } bitis{t, izleme};

    PencereAyar p;
    p.Adres = (*sunucu)->adres();
    p.Profil = "sihirbaz";
    p.TamEkr = false;
    p.Kiosk = false;
    p.Genislik = 1100;
    p.Yukseklik = 760;
    if (!ayar.adresKaydi.empty()) dosyaEkle(ayar.adresKaydi, p.Adres + "\n", 0600);
    auto basla = std::chrono::steady_clock::now();
    HataVar h = ayar.pencereAc ? ayar.pencereAc(p) : HataVar{};
    auto gecen = std::chrono::steady_clock::now() - basla;

    // Completion first: after "baslat" the shell closes the window itself, and a browser
    // window killed that way reports "çıkış kodu 1". hazir counts too: the watch may not
    // have closed the queue yet.
    if (t->tamam.kapaliMi() || kayit->hazir.kapaliMi()) return true;
    if (h) {
        // A close that the shell asked for is no failure to show.
        bool kapatildi = ayar.kapatildiMi && ayar.kapatildiMi();
        if (ayar.hataGoster && !kapatildi) ayar.hataGoster(h->metin);
        return false;
    }
    if (gecen > ayar.kisaDonus) return false;
    // Back almost at once: the page went to a browser that was already running.
    return t->tamam.bekle(ayar.enUzunBekleme);
}

bool sihirbazAc(std::string_view mod) { return sihirbazCalistir(mod, varsayilanSihirbazAyari()); }
