#include "bridge/dagitici.hpp"

#include <cmath>
#include <limits>

#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/sayfa.hpp"
#include "core/urun.hpp"

using nlohmann::json;

namespace {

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

constexpr const char* kapaliPortMetni = "InvalidStateError: port kapalı";
constexpr const char* gonderilemediMetni = "veri gönderilemedi: aygıt yanıt vermiyor";

// Gives a message's place in the order once: with an action, or with none when it leaves.
class siraBekcisi {
public:
    siraBekcisi(SiraliKapi& k, uint64_t s) : kapi(k), sira(s) {}
    ~siraBekcisi() { ver({}); }
    void ver(std::function<void()> is) {
        if (verildi) return;
        verildi = true;
        kapi.ver(sira, std::move(is));
    }

private:
    SiraliKapi& kapi;
    uint64_t sira;
    bool verildi = false;
};

}  // namespace

void SiraliKapi::ver(uint64_t sira, std::function<void()> is) {
    std::unique_lock k(kilit);
    bekleyen.emplace(sira, std::move(is));
    // One caller at a time runs what is due, outside the lock; the others leave theirs to it.
    if (bosaltiliyor) return;
    bosaltiliyor = true;
    while (!bekleyen.empty() && bekleyen.begin()->first == sonraki) {
        auto f = std::move(bekleyen.begin()->second);
        bekleyen.erase(bekleyen.begin());
        ++sonraki;
        if (!f) continue;
        k.unlock();
        try {
            f();
        } catch (...) {
        }
        k.lock();
    }
    bosaltiliyor = false;
}

struct Dagitici::istek {
    json n;
    // The document key the page sends as "b"; it comes back with the answer and port events.
    std::string belge;
    IletiKimligi kimlik;
};

Dagitici::Dagitici(DagiticiAyari a, std::shared_ptr<PortTablosu> t) : ayar(std::move(a)), tablo_(std::move(t)) {}

Dagitici::~Dagitici() { seriHepsiniKapat(); }

IletiKimligi Dagitici::geldi() { return {nesil_.load(), ++sonSira}; }

void Dagitici::birak(const IletiKimligi& kimlik) { sirali.ver(kimlik.sira, {}); }

void Dagitici::yanitla(const istek& i, Sonuc<json> sonuc) {
    // Request numbers start again in every document: an answer for an earlier one is dropped.
    if (!guncelMi(i.kimlik.nesil)) return;
    json y = sonuc ? json{{"n", i.n}, {"ok", true}, {"veri", std::move(*sonuc)}}
                   : json{{"n", i.n}, {"ok", false}, {"hata", sonuc.error().mesaj()}};
    if (!i.belge.empty()) y["b"] = i.belge;
    ayar.gonder(y);
}

void Dagitici::isle(const std::string& ileti, const std::string& kaynak, const std::string& adres,
                    const std::function<void()>& tamEkranDegistir, const std::function<void()>& kapat) {
    isle(ileti, kaynak, adres, tamEkranDegistir, kapat, geldi());
}

void Dagitici::isle(const std::string& ileti, [[maybe_unused]] const std::string& kaynak,
                    [[maybe_unused]] const std::string& adres, const std::function<void()>& tamEkranDegistir,
                    const std::function<void()>& kapat, IletiKimligi kimlik) {
    siraBekcisi bekci(sirali, kimlik.sira);
    bitenleriTopla();
    // The window has taken the message by its source (kopruKaynagiMi): one check per message.
    SayfaIletisi c = sayfaIletisiCoz(ileti);
    const json& m = c.nesne;
    if (!m.is_object()) return;
    auto nIt = m.find("n");
    istek i{nIt != m.end() && nIt->is_number() ? *nIt : json(0), metinAlani(m, "b"), kimlik};
    std::string t = metinAlani(m, "t");
    // Notifications and counts are shown in the order posted; nothing else waits for them.
    if (t != "bildirim" && t != "okunmamis") bekci.ver({});
    if (c.sayiTasmasi) {
        if (nIt != m.end() && nIt->is_number()) yanitla(i, hataDon("geçersiz ileti: sayı çok büyük"));
        return;
    }

    if (t == "dis") {
        std::string url = metinAlani(m, "url");
        if (basliyor(url, "http://") || basliyor(url, "https://") || basliyor(url, "mailto:")) {
            auto e = ayar.eylemler();
            if (e.disAc) e.disAc(url);
        }
        yanitla(i, json(true));
    } else if (t == "surum") {
        const Urun u = urun();
        yanitla(i, json{{"urun", u.Kod}, {"ad", u.Ad}, {"surum", std::string(programSurumu)}});
    } else if (t == "seri.ac") {
        seriAc(i, m);
    } else if (t == "seri.yaz") {
        seriYaz(i, m);
    } else if (t == "seri.kapat") {
        seriKapat(i, m);
    } else if (t == "seri.liste") {
        seriListe(i);
    } else if (t == "bildirim") {
        auto e = ayar.eylemler();
        bekci.ver([e, baslik = metinAlani(m, "baslik"), govde = metinAlani(m, "govde")] {
            if (e.bildirim) e.bildirim(baslik, govde);
        });
        yanitla(i, json(true));
    } else if (t == "okunmamis") {
        auto e = ayar.eylemler();
        bekci.ver([e, n = tamsayi(sayiAlani(m, "n", 0))] {
            if (e.okunmamis) e.okunmamis(n);
        });
    } else if (t == "ayar.oku") {
        ayarOku(i);
    } else if (t == "ayar.yaz") {
        ayarYaz(i, m);
    } else if (t == "pencere.tamekran") {
        // Answered before the toggle has taken effect; the new state follows as "tamekran".
        yanitla(i, json(true));
        if (tamEkranDegistir) tamEkranDegistir();
    } else if (t == "pencere.kapat") {
        if (kapat) kapat();
    }
}

void Dagitici::seriKapat(const istek& i, const json& m) {
    std::shared_ptr<PortSeridi> serit;
    {
        std::lock_guard kl(tablo_->portKilit);
        auto it = tablo_->acikPortlar.find(sayiAlani(m, "k", 0));
        if (it != tablo_->acikPortlar.end()) {
            serit = std::move(it->second);
            tablo_->acikPortlar.erase(it);
        }
    }
    // The device is closed before the answer: the page may open it again at once.
    if (serit) serit->kapat();
    yanitla(i, json(true));
}

void Dagitici::seriListe(const istek& i) {
    auto l = ayar.seriPortlar();
    if (!l) return yanitla(i, hataDon(l.error()));
    json liste = json::array();
    for (const auto& b : *l) liste.push_back({{"ad", b.Ad}, {"aciklama", b.Aciklama}});
    yanitla(i, std::move(liste));
}

void Dagitici::ayarOku(const istek& i) {
    const Urun u = urun();
    auto secim = durumOku().TamEkrBaslat;
    auto e = ayar.eylemler();
    const SayfaKipi kip = e.kip ? e.kip() : SayfaKipi{};
    yanitla(i, json{{"tamEkranBaslat", secim.value_or(u.TamEkran)},
                    {"tamEkran", kip.tamEkran},
                    {"kiosk", kip.kiosk},
                    {"ad", u.Ad},
                    {"surum", std::string(programSurumu)},
                    {"veri", veriKlasoru}});
}

void Dagitici::ayarYaz(const istek& i, const json& m) {
    auto it = m.find("tamEkranBaslat");
    if (it != m.end() && it->is_boolean()) {
        bool v = it->get<bool>();
        tamEkranKaydet(v);
        gunluk("ayar: tam ekranda başlat = %v", v);
    }
    yanitla(i, json(true));
}

void Dagitici::seriAc(const istek& i, const json& m) {
    std::string ad = metinAlani(m, "port");
    auto p = ayar.seriAc(ad, sayiAlani(m, "baud", 9600), tamsayi(sayiAlani(m, "veri", 8)),
                         tamsayi(sayiAlani(m, "dur", 1)), metinAlani(m, "parite"));
    if (!p) {
        gunluk("seri port açılamadı %s: %v", ad, p.error());
        return yanitla(i, hataDon("Seri port açılamadı: " + p.error().mesaj()));
    }
    int64_t k = 0;
    std::shared_ptr<PortSeridi> serit;
    {
        std::lock_guard kl(tablo_->portKilit);
        // The document that asked is gone (its ports were closed meanwhile): no port stays held.
        if (guncelMi(i.kimlik.nesil)) {
            k = ++tablo_->portSayaci;
            serit = std::make_shared<PortSeridi>(PortSeridi::Ayar{
                .port = *p,
                .veri =
                    [this, k, belge = i.belge, nesil = i.kimlik.nesil](std::string_view b) {
                        if (!guncelMi(nesil)) return;
                        json o{{"olay", "seri.veri"}, {"k", k}, {"b64", base64(b)}};
                        if (!belge.empty()) o["b"] = belge;
                        ayar.gonder(o);
                    },
                .koptu = [this, k, belge = i.belge,
                          nesil = i.kimlik.nesil](const Hata& h) { seriKoptu(k, belge, nesil, h); },
            });
            tablo_->acikPortlar[k] = serit;
        }
    }
    if (!serit) {
        (*p)->kapat();
        return;
    }
    gunluk("seri port açıldı %s", ad);
    // The reply goes first: the page knows the handle before the first data for it arrives.
    yanitla(i, json(k));
    serit->baslat();
}

void Dagitici::seriYaz(const istek& i, const json& m) {
    auto serit = portBul(sayiAlani(m, "k", 0));
    if (!serit) return yanitla(i, hataDon(kapaliPortMetni));
    auto bayt = base64Coz(metinAlani(m, "b64"));
    if (!bayt) return yanitla(i, hataDon("geçersiz base64 verisi"));
    const size_t boy = bayt->size();
    auto kabul = serit->yaz(std::move(*bayt), [this, i, boy](PortSeridi::YazmaSonucu s) {
        if (!s) return yanitla(i, hataDon(kapaliPortMetni));
        if (!*s) return yanitla(i, hataDon(s->error()));
        if (**s < boy) {
            gunluk("%s (%d / %d bayt yazıldı)", gonderilemediMetni, static_cast<long long>(**s),
                   static_cast<long long>(boy));
            return yanitla(i, hataDon(gonderilemediMetni));
        }
        yanitla(i, json(true));
    });
    if (kabul == PortSeridi::Kabul::kapali) yanitla(i, hataDon(kapaliPortMetni));
    if (kabul == PortSeridi::Kabul::dolu) yanitla(i, hataDon("veri gönderilemedi: yazma sırası dolu"));
}

void Dagitici::seriKoptu(int64_t k, const std::string& belge, uint64_t nesil, const Hata& hata) {
    // Runs on the lane's own reading task: the lane goes from the table straight to those joined
    // later (never both nor neither, so the dispatcher's end joins it), and lives till then.
    PortSeridi* serit = nullptr;
    {
        std::lock_guard kl(tablo_->portKilit);
        auto it = tablo_->acikPortlar.find(k);
        if (it != tablo_->acikPortlar.end()) {
            serit = it->second.get();
            std::lock_guard bl(bitenKilit);
            bitenler.push_back(std::move(it->second));
            tablo_->acikPortlar.erase(it);
        }
    }
    // Closed by the page or by the close-all: nothing to report.
    if (!serit) return;
    gunluk("seri port koptu: %v", hata);
    serit->kapat();
    if (!guncelMi(nesil)) return;
    json o{{"olay", "seri.kopma"}, {"k", k}};
    if (!belge.empty()) o["b"] = belge;
    ayar.gonder(o);
}

std::shared_ptr<PortSeridi> Dagitici::portBul(int64_t k) {
    std::lock_guard kl(tablo_->portKilit);
    auto it = tablo_->acikPortlar.find(k);
    return it == tablo_->acikPortlar.end() ? nullptr : it->second;
}

void Dagitici::bitenleriTopla() {
    std::vector<std::shared_ptr<PortSeridi>> l;
    {
        std::lock_guard kl(bitenKilit);
        l.swap(bitenler);
    }
}

void Dagitici::belgeDegisti() {
    ++nesil_;
    hepsiniKapat();
}

void Dagitici::seriHepsiniKapat() {
    // The end of every document: what is still under way gets no answer and opens no device.
    ++nesil_;
    hepsiniKapat();
    bitenleriTopla();
}

void Dagitici::hepsiniKapat() {
    std::map<int64_t, std::shared_ptr<PortSeridi>> l;
    {
        std::lock_guard kl(tablo_->portKilit);
        l.swap(tablo_->acikPortlar);
    }
    // Every device closes now, so the next document can open it again.
    for (auto& [k, s] : l) s->kapat();
    std::lock_guard kl(bitenKilit);
    for (auto& [k, s] : l) bitenler.push_back(std::move(s));
}
