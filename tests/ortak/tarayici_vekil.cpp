#include "ortak/tarayici_vekil.hpp"

#include <charconv>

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
    for (long long k : kimlikler())
        if (kilitTutuluyor(tarayiciVekiliKilidi(kayitDosyasi(), std::to_string(k)))) kimlikleOldur(k);
    vekilGeriAl(eskiDeger);
}

std::vector<long long> TarayiciVekili::kimlikler() const {
    std::vector<long long> v;
    auto m = dosyaOku(kayitDosyasi() + ".pid").value_or("");
    auto satirlar = bol(m, '\n');
    // The last part has no newline yet: a write still under way, or nothing.
    satirlar.pop_back();
    for (const auto& s : satirlar) {
        long long k = 0;
        auto [son, hata] = std::from_chars(s.data(), s.data() + s.size(), k);
        if (hata == std::errc() && son == s.data() + s.size() && k > 0) v.push_back(k);
    }
    return v;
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
