#include "bridge/kopru.hpp"

#include <cmath>
#include <limits>
#include <thread>

#include "bridge/dagitici.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/havuz.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "resources/gomulu.hpp"

using nlohmann::json;

namespace {
// The default instance's window and system actions: those of the window-bridge record.
KopruEylemleri eylemler() {
    auto b = sayfaBaglantisi();
    return {b->bildirim, b->okunmamis, b->disAc, b->kip};
}

// Field rules of a page message: texts only from strings, numbers truncated toward zero (and
// held inside the integer range), yes/no only from JSON booleans.
std::string metinAlani(const json& m, const char* ad) {
    auto it = m.find(ad);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t sayiAlani(const json& m, const char* ad, int64_t varsayilan) {
    auto it = m.find(ad);
    if (it == m.end() || !it->is_number()) return varsayilan;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            auto u = it->get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(u);
        }
        return it->get<int64_t>();
    }
    double d = std::trunc(it->get<double>());
    if (std::isnan(d)) return varsayilan;
    if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

int tamsayi(int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

void seriOkuGorevi(std::function<void(const json&)> gonder, std::shared_ptr<PortTablosu> tablo, int64_t k,
                   std::shared_ptr<SeriPort> port) {
    std::vector<uint8_t> tampon(512);
    Hata hata;
    while (true) {
        auto n = port->Read(tampon);
        if (!n) {
            hata = n.error();
            break;
        }
        if (*n == 0) continue;
        std::string_view bayt(reinterpret_cast<const char*>(tampon.data()), std::min(*n, tampon.size()));
        gonder(json{{"olay", "seri.veri"}, {"k", k}, {"b64", base64(bayt)}});
    }
    bool vardi;
    {
        std::lock_guard kl(tablo->portKilit);
        vardi = tablo->acikPortlar.erase(k) > 0;
    }
    // Closed by the page or by the close-all: nothing to report.
    if (!vardi) return;
    gunluk("seri port koptu: %v", hata);
    port->Close();
    gonder(json{{"olay", "seri.kopma"}, {"k", k}});
}
}  // namespace

std::string kopruBetigiUret() {
    const Urun u = urun();
    std::string kok = u.BulutAdres;
    if (auto ozel = ortamDegeri("QUORVIN_BULUT_ADRES"); !ozel.empty())
        if (auto adres = urlCoz(ozel)) kok = adres->sema + "://" + adres->hostPort + "/";
    // nlohmann's object keeps its keys sorted: ad, baslangic, kip, kod, kok, surum.
    json nesne = {{"kod", u.Kod}, {"ad", u.Ad}, {"surum", std::string(programSurumu)},
                  {"kip", u.Kip}, {"kok", kok}, {"baslangic", u.Baslangic}};
    return "window.__quorvinUrun=" + jsonMetni(nesne) + ";\n" + std::string(gomuluKaynak("kopru.js"));
}

std::string jsonMetni(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json sayfaIletisiCoz(const std::string& ileti) {
    json j = json::parse(ileti, nullptr, false);
    if (j.is_object()) return j;
    if (j.is_string()) {
        json ic = json::parse(j.get_ref<const std::string&>(), nullptr, false);
        if (ic.is_object()) return ic;
    }
    return nullptr;
}

DagiticiAyari varsayilanDagiticiAyari() {
    return {
        .gonder = [](const json& n) { sayfayaGonder(n); },
        .seriPortlar = [] { return seriPortlar(); },
        .seriAc = [](const std::string& ad, int baud, int veri, int dur,
                     const std::string& parite) { return seriAc(ad, baud, veri, dur, parite); },
        .eylemler = [] { return eylemler(); },
        .okumaBaslat = [](std::function<void()> is) { std::thread(std::move(is)).detach(); },
    };
}

Dagitici::Dagitici(DagiticiAyari a, std::shared_ptr<PortTablosu> t) : ayar(std::move(a)), tablo_(std::move(t)) {}

void Dagitici::yanitla(const json& n, Sonuc<json> sonuc) {
    if (sonuc)
        ayar.gonder(json{{"n", n}, {"ok", true}, {"veri", std::move(*sonuc)}});
    else
        ayar.gonder(json{{"n", n}, {"ok", false}, {"hata", sonuc.error().mesaj()}});
}

void Dagitici::isle(const std::string& ileti, [[maybe_unused]] const std::string& kaynak,
                    [[maybe_unused]] const std::string& adres, const std::function<void()>& tamEkranDegistir,
                    const std::function<void()>& kapat) {
    // The window has taken the message by its source (kopruKaynagiMi): one check per message.
    json m = sayfaIletisiCoz(ileti);
    if (!m.is_object()) return;
    auto nIt = m.find("n");
    json n = nIt != m.end() && nIt->is_number() ? *nIt : json(0);
    std::string t = metinAlani(m, "t");

    if (t == "dis") {
        std::string url = metinAlani(m, "url");
        if (basliyor(url, "http://") || basliyor(url, "https://") || basliyor(url, "mailto:")) {
            auto e = ayar.eylemler();
            if (e.disAc) e.disAc(url);
        }
        yanitla(n, json(true));
    } else if (t == "surum") {
        const Urun u = urun();
        yanitla(n, json{{"urun", u.Kod}, {"ad", u.Ad}, {"surum", std::string(programSurumu)}});
    } else if (t == "seri.ac") {
        std::string port = metinAlani(m, "port");
        auto p = ayar.seriAc(port, tamsayi(sayiAlani(m, "baud", 9600)), tamsayi(sayiAlani(m, "veri", 8)),
                             tamsayi(sayiAlani(m, "dur", 1)), metinAlani(m, "parite"));
        if (!p) {
            gunluk("seri port açılamadı %s: %v", port, p.error());
            yanitla(n, hataDon("Failed to open serial port: " + p.error().mesaj()));
            return;
        }
        int64_t k;
        {
            std::lock_guard kl(tablo_->portKilit);
            k = ++tablo_->portSayaci;
            tablo_->acikPortlar[k] = *p;
        }
        gunluk("seri port açıldı %s", port);
        // The reply goes first: the page knows the handle before the first data for it arrives.
        yanitla(n, json(k));
        seriOku(k, *p);
    } else if (t == "seri.yaz") {
        int64_t k = sayiAlani(m, "k", 0);
        std::shared_ptr<SeriPort> port;
        {
            std::lock_guard kl(tablo_->portKilit);
            auto it = tablo_->acikPortlar.find(k);
            if (it != tablo_->acikPortlar.end()) port = it->second;
        }
        if (!port) return yanitla(n, hataDon("InvalidStateError: port kapalı"));
        auto bayt = base64Coz(metinAlani(m, "b64"));
        if (!bayt) return yanitla(n, hataDon("geçersiz base64 verisi"));
        auto yazildi = port->Write({reinterpret_cast<const uint8_t*>(bayt->data()), bayt->size()});
        if (!yazildi) return yanitla(n, hataDon(yazildi.error()));
        yanitla(n, json(true));
    } else if (t == "seri.kapat") {
        int64_t k = sayiAlani(m, "k", 0);
        std::shared_ptr<SeriPort> port;
        {
            std::lock_guard kl(tablo_->portKilit);
            auto it = tablo_->acikPortlar.find(k);
            if (it != tablo_->acikPortlar.end()) {
                port = std::move(it->second);
                tablo_->acikPortlar.erase(it);
            }
        }
        if (port) port->Close();
        yanitla(n, json(true));
    } else if (t == "seri.liste") {
        auto l = ayar.seriPortlar();
        if (!l) return yanitla(n, hataDon(l.error()));
        json liste = json::array();
        for (const auto& b : *l) liste.push_back({{"ad", b.Ad}, {"aciklama", b.Aciklama}});
        yanitla(n, std::move(liste));
    } else if (t == "bildirim") {
        auto e = ayar.eylemler();
        if (e.bildirim) e.bildirim(metinAlani(m, "baslik"), metinAlani(m, "govde"));
        yanitla(n, json(true));
    } else if (t == "okunmamis") {
        auto e = ayar.eylemler();
        if (e.okunmamis) e.okunmamis(tamsayi(sayiAlani(m, "n", 0)));
    } else if (t == "ayar.oku") {
        const Urun u = urun();
        auto secim = durumOku().TamEkrBaslat;
        auto e = ayar.eylemler();
        const SayfaKipi kip = e.kip ? e.kip() : SayfaKipi{};
        yanitla(n, json{{"tamEkranBaslat", secim.value_or(u.TamEkran)},
                        {"tamEkran", kip.tamEkran},
                        {"kiosk", kip.kiosk},
                        {"ad", u.Ad},
                        {"surum", std::string(programSurumu)},
                        {"veri", veriKlasoru}});
    } else if (t == "ayar.yaz") {
        auto it = m.find("tamEkranBaslat");
        if (it != m.end() && it->is_boolean()) {
            bool v = it->get<bool>();
            tamEkranKaydet(v);
            gunluk("ayar: tam ekranda başlat = %v", v);
        }
        yanitla(n, json(true));
    } else if (t == "pencere.tamekran") {
        // Answered before the toggle has taken effect; the new state follows as "tamekran".
        yanitla(n, json(true));
        if (tamEkranDegistir) tamEkranDegistir();
    } else if (t == "pencere.kapat") {
        if (kapat) kapat();
    }
}

void Dagitici::seriOku(int64_t k, std::shared_ptr<SeriPort> port) {
    ayar.okumaBaslat([g = ayar.gonder, t = tablo_, k, port = std::move(port)]() mutable {
        try {
            seriOkuGorevi(std::move(g), std::move(t), k, std::move(port));
        } catch (...) {
        }
    });
}

void Dagitici::seriHepsiniKapat() {
    std::lock_guard kl(tablo_->portKilit);
    for (auto& [k, p] : tablo_->acikPortlar) p->Close();
    tablo_->acikPortlar.clear();
}

namespace {
// The process-wide dispatcher and its pool: made once and never destroyed, since page messages
// and reading tasks may still run while the process ends.
struct Varsayilan {
    Dagitici dagitici{varsayilanDagiticiAyari(), std::make_shared<PortTablosu>()};
    IsHavuzu havuz{8, 100000};
};
Varsayilan& varsayilan() {
    static Varsayilan* v = new Varsayilan;
    return *v;
}
}  // namespace

void sayfaIletisi(const std::string& ileti, const std::string& kaynak, const std::string& adres,
                  std::function<void()> tamEkranDegistir, std::function<void()> kapat) {
    auto& v = varsayilan();
    // A full queue drops the message; the page's request then times out.
    v.havuz.ekle([&v, ileti, kaynak, adres, tamEkranDegistir = std::move(tamEkranDegistir), kapat = std::move(kapat)] {
        v.dagitici.isle(ileti, kaynak, adres, tamEkranDegistir, kapat);
    });
}

void sayfayaGonder(const nlohmann::json& nesne) {
    auto bag = sayfaBaglantisi();
    if (const auto& c = bag->betikCalistir) c("window.__quorvinAl && window.__quorvinAl(" + jsonMetni(nesne) + ")");
}

void seriHepsiniKapat() { varsayilan().dagitici.seriHepsiniKapat(); }

void sayfaBelgesiDegisti() { seriHepsiniKapat(); }
