#include "ortak/tarayici_vekil.hpp"

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "ortak/tarayici_vekil_kilidi.hpp"

TarayiciVekili::TarayiciVekili() {
    ortamAyarla("QUORVIN_VEKIL_KAYIT", kayitDosyasi());
    ortamSil("QUORVIN_VEKIL_CIKIS");
    vekilYerlestir(klasor.yol(), eskiDeger);
}

TarayiciVekili::~TarayiciVekili() {
    // A program killed by the test leaves its browser behind; under Wine such a process would
    // also keep the test runner's output open. Only a stand-in that still runs is killed: the id
    // of one that ended may already be another test's process.
    if (auto m = dosyaOku(kayitDosyasi() + ".pid"))
        for (const auto& s : bol(*m, '\n'))
            if (!s.empty() && kilitTutuluyor(tarayiciVekiliKilidi(kayitDosyasi(), s))) kimlikleOldur(std::stoll(s));
    vekilGeriAl(eskiDeger);
}

void TarayiciVekili::cikisKodu(int kod) { ortamAyarla("QUORVIN_VEKIL_CIKIS", std::to_string(kod)); }

std::vector<std::string> TarayiciVekili::argumanlar() const {
    auto m = dosyaOku(kayitDosyasi());
    if (!m || m->empty()) return {};
    auto v = bol(*m, '\n');
    if (!v.empty() && v.back().empty()) v.pop_back();
    return v;
}

void TarayiciVekili::kaldir() { vekilGeriAl(eskiDeger), vekilKaldir(klasor.yol()); }
