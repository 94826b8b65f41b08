#include "bridge/kopru.hpp"

#include "bridge/dagitici.hpp"
#include "core/havuz.hpp"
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

DagiticiAyari varsayilanDagiticiAyari() {
    return {
        .gonder = [](const json& n) { sayfayaGonder(n); },
        .seriPortlar = [] { return seriPortlar(); },
        .seriAc = [](const std::string& ad, int64_t baud, int veri, int dur,
                     const std::string& parite) { return seriAc(ad, baud, veri, dur, parite); },
        .eylemler = [] { return eylemler(); },
    };
}

namespace {
// The process-wide dispatcher and its pool: made once and never destroyed, since page messages
// and the ports' lanes may still run while the process ends.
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
    // What the messages of one batch share is held once, not copied into each task.
    struct Ortak {
        std::string kaynak, adres;
        std::function<void()> tamEkranDegistir, kapat;
    };
    auto o = std::make_shared<const Ortak>(Ortak{kaynak, adres, std::move(tamEkranDegistir), std::move(kapat)});
    for (std::string_view parca : iletileriAyir(ileti)) {
        // Taken here, on the window's thread, in the order the page posted.
        const IletiKimligi kimlik = v.dagitici.geldi();
        // A full queue drops the message; the page's request then times out.
        if (!v.havuz.ekle([&v, ileti = std::string(parca), o, kimlik] {
                v.dagitici.isle(ileti, o->kaynak, o->adres, o->tamEkranDegistir, o->kapat, kimlik);
            }))
            v.dagitici.birak(kimlik);
    }
}

void sayfayaGonder(const nlohmann::json& nesne) {
    auto bag = sayfaBaglantisi();
    if (const auto& i = bag->iletiGonder) {
        i(jsonMetni(nesne));
    } else if (const auto& c = bag->betikCalistir) {
        c("window.__quorvinAl && window.__quorvinAl(" + jsonMetni(nesne) + ")");
    }
}

void seriHepsiniKapat() { varsayilan().dagitici.seriHepsiniKapat(); }

void sayfaBelgesiDegisti() { varsayilan().dagitici.belgeDegisti(); }
