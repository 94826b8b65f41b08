// Operations for status, components, start, kiosk and logs.
#include <algorithm>
#include <chrono>
#include <shared_mutex>
#include <vector>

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
// How long "bilgi" reuses its looks at the set-up file and at PHP. Another process's set-up or PHP
// install shows within this time; one of this console's own operations shows at once.
constexpr auto bilgiBakisSuresi = std::chrono::milliseconds(100);

struct Kurulum {
    bool kurulu = false, bilesenHazir = false;
};

// The looks at the file system that "bilgi" reports: at most ten times a second under the page's
// polling and a load of clients, and again at once after any other operation or a change of folder.
Kurulum kurulumBak() {
    struct Bakis {
        std::shared_mutex kilit;
        std::string veri, program;
        uint64_t nesil = 0;
        std::chrono::steady_clock::time_point zaman;
        bool var = false;
        Kurulum k;
    };
    static auto* b = new Bakis;
    const auto simdi = std::chrono::steady_clock::now();
    const uint64_t nesil = islemNesli();
    auto gecerli = [&] {
        return b->var && b->nesil == nesil && simdi - b->zaman < bilgiBakisSuresi && b->veri == veriKlasoru &&
               b->program == programKlasoru;
    };
    {
        std::shared_lock k(b->kilit);
        if (gecerli()) return b->k;
    }
    Kurulum yeni{varMi(configDosyasi()), bilesenHazirMi()};
    std::lock_guard k(b->kilit);
    b->k = yeni;
    b->veri = veriKlasoru;
    b->program = programKlasoru;
    b->nesil = nesil;
    b->zaman = simdi;
    b->var = true;
    return yeni;
}

// From the state record that the dispatch read: one read of "durum.json" per call.
json bilgi(const json&, const IslemBaglami& b) {
    // Facts of the process, the same for every call (the page polls this).
    struct Sabitler {
        std::string urunAdi = urun().Ad, cihaz = bilgisayarAdi(), isletim = isletimAdi();
    };
    static const auto* sabit = new Sabitler;
    HazirlikDurumu h = hazirlik.oku();
    const Kurulum kur = kurulumBak();
    // Filled field by field: the page polls this, and a braced list would first build each
    // pair as an array of its own.
    json hz = json::object();
    hz["calisiyor"] = h.calisiyor;
    hz["adim"] = std::move(h.adim);
    hz["yuzde"] = h.yuzde;
    hz["hata"] = std::move(h.hataMetni);
    json y = json::object();
    y["ok"] = true;
    y["urun"] = sabit->urunAdi;
    y["surum"] = std::string(programSurumu);
    y["cihaz"] = sabit->cihaz;
    y["isletim"] = sabit->isletim;
    y["kurulu"] = kur.kurulu;
    y["sunucu"] = sunucuAdresi;
    y["bilesen_hazir"] = kur.bilesenHazir;
    y["hazirlik"] = std::move(hz);
    y["servis"] = servisDonemiAcik(b.durum);
    y["kiosk"] = kioskAcik(b.durum.Kiosk);
    return y;
}

json bilesenHazirlaIslemi(const json&, const IslemBaglami&) {
    // The page polls the progress record. At the program's end the stop aborts the download
    // (its request runs in the task); the record then shows the abort.
    arkaPlanda("bileşen hazırlığı", [](std::stop_token) { bilesenHazirla(); });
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
    // From the end backwards, block by block: a log of any size costs only its tail, and the
    // blocks are joined once at the end (each byte is looked at and copied once).
    auto f = OkumaDosyasi::ac(yol);
    if (!f) return {};
    constexpr size_t blok = 64 * 1024;
    unsigned long long konum = f->boyut();
    std::vector<std::string> parcalar;  // the last block first
    size_t toplam = 0, sayac = 0;
    bool sondakiAtlandi = false;
    // The tail: what the blocks hold, without its first `atla` bytes.
    auto birlestir = [&](size_t atla) {
        std::string t;
        t.reserve(toplam - atla);
        for (auto it = parcalar.rbegin(); it != parcalar.rend(); ++it) {
            size_t a = std::min(atla, it->size());
            t.append(*it, a);
            atla -= a;
        }
        return t;
    };
    while (konum > 0) {
        size_t al = static_cast<size_t>(std::min<unsigned long long>(blok, konum));
        konum -= al;
        std::string parca(al, '\0');
        if (!f->oku(konum, parca.data(), al)) return {};
        if (!sondakiAtlandi) {
            // The line feeds at the very end do not count.
            while (!parca.empty() && parca.back() == '\n') parca.pop_back();
            if (parca.empty()) continue;
            sondakiAtlandi = true;
        }
        // Walk back over n line feeds in this block.
        size_t oncekiler = toplam;
        toplam += parca.size();
        parcalar.push_back(std::move(parca));
        const std::string& p = parcalar.back();
        for (size_t i = p.size(); i > 0; --i) {
            if (p[i - 1] == '\n' && ++sayac == n) {
                size_t kuyrukBoyu = oncekiler + (p.size() - i);
                // A file of few and endless lines: the last 4 MiB are tail enough.
                return birlestir(toplam - std::min(kuyrukBoyu, enFazlaKuyruk));
            }
        }
        if (toplam >= enFazlaKuyruk) return birlestir(toplam - enFazlaKuyruk);
    }
    return birlestir(0);
}
