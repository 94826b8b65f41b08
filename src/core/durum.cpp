#include "core/durum.hpp"

#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "core/dosya.hpp"
#include "core/json.hpp"
#include "core/klasor.hpp"
#include "core/pencere_ayar.hpp"

namespace {
// Orders the tasks of this process; the lock file beside the state orders the processes (the
// product and its "--servis" console may share one data folder). Never destroyed: a background
// task may still change the state while the program ends.
std::mutex& durumKilidi = *new std::mutex;

Sonuc<DosyaKilidi> surecKilidi(bool paylasimli) { return DosyaKilidi::al(durumDosyasi() + ".kilit", paylasimli); }

// The record last read and the identity of the file it came from: the console polls the state
// on every call, and a read then costs one look at the file's identity. Its own lock is held
// only to compare and copy, shared by readers, so calls at once do not queue on the state lock.
struct OkunanDurum {
    std::string yol;
    std::optional<DosyaKimligi> kimlik;  // none: there was no file (the empty record)
    Durum durum;
};
std::shared_mutex sonOkunanKilidi;
std::optional<OkunanDurum> sonOkunan;

Durum okuKilitsiz() {
    auto yol = durumDosyasi();
    DosyaKimligi kimlik;
    auto metin = dosyaOku(yol, &kimlik);
    std::lock_guard k(sonOkunanKilidi);
    if (metin && kimlik.Dugum != 0 && kimlik.Oturmus) {
        sonOkunan = OkunanDurum{yol, kimlik, durumCoz(*metin)};
    } else if (!metin && !varMi(yol)) {
        sonOkunan = OkunanDurum{yol, std::nullopt, {}};
    } else {
        // Just written, read without an identity, or there but unreadable: not kept.
        sonOkunan.reset();
        return metin ? durumCoz(*metin) : Durum{};
    }
    return sonOkunan->durum;
}

// The record of the last read while the file is still that one. Every write renames a new file
// into place, so the identity changes with every write of any process.
std::optional<Durum> okunanHalaGecerli() {
    auto yol = durumDosyasi();
    auto k = dosyaKimligi(yol);
    if (!k) return std::nullopt;  // there, but its identity cannot be had
    const std::optional<DosyaKimligi>& kimlik = *k;
    std::shared_lock l(sonOkunanKilidi);
    if (!sonOkunan || sonOkunan->yol != yol || sonOkunan->kimlik != kimlik) return std::nullopt;
    return sonOkunan->durum;
}

HataVar yazKilitsiz(const Durum& d) {
    auto yol = durumDosyasi();
    // Every writer holds the lock while its temporary file exists, so one found now was left
    // by a writer that was killed.
    for (const auto& artik : desenBul(ustKlasor(yol), dosyaAdi(yol) + ".*.tmp")) dosyaSil(artik);
    return dosyaDegistir(yol, durumMetni(d), 0600);
}

void metinAl(const json& j, const char* anahtar, std::string& alan) {
    if (auto it = j.find(anahtar); it != j.end() && it->is_string()) alan = it->get<std::string>();
}

void bayrakAl(const json& j, const char* anahtar, std::optional<bool>& alan) {
    if (auto it = j.find(anahtar); it != j.end() && it->is_boolean()) alan = it->get<bool>();
}
}  // namespace

std::string durumMetni(const Durum& d) {
    siraliJson j = siraliJson::object();
    if (!d.ServisBitis.empty()) j["servis_bitis"] = d.ServisBitis;
    if (!d.SonGuncelleme.empty()) j["son_guncelleme_denetim"] = d.SonGuncelleme;
    if (d.Kiosk) j["kiosk"] = *d.Kiosk;
    if (d.TamEkran) j["tam_ekran"] = *d.TamEkran;
    if (d.TamEkrBaslat) j["tam_ekran_baslat"] = *d.TamEkrBaslat;
    if (d.Port != 0) j["port"] = d.Port;
    // Indent 1 gives the file's form; an empty object is "{}". Bad UTF-8 must not throw.
    return j.dump(1, ' ', false, siraliJson::error_handler_t::replace);
}

Durum durumCoz(std::string_view metin) {
    Durum d;
    auto j = jsonCoz(metin);
    if (!j || !j->is_object()) return d;
    metinAl(*j, "servis_bitis", d.ServisBitis);
    metinAl(*j, "son_guncelleme_denetim", d.SonGuncelleme);
    bayrakAl(*j, "kiosk", d.Kiosk);
    bayrakAl(*j, "tam_ekran", d.TamEkran);
    bayrakAl(*j, "tam_ekran_baslat", d.TamEkrBaslat);
    if (auto it = j->find("port"); it != j->end() && it->is_number_integer()) {
        // A number that does not fit the field is a wrong-typed value.
        if (it->is_number_unsigned()) {
            auto n = it->get<unsigned long long>();
            if (n <= static_cast<unsigned long long>(std::numeric_limits<int>::max())) d.Port = static_cast<int>(n);
        } else {
            auto n = it->get<long long>();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                d.Port = static_cast<int>(n);
        }
    }
    return d;
}

Durum durumOku() {
    if (auto d = okunanHalaGecerli()) return *d;
    std::lock_guard k(durumKilidi);
    // Reading never fails: without the lock file (a folder we cannot write) it reads anyway.
    auto kilit = surecKilidi(true);
    return okuKilitsiz();
}

HataVar durumYaz(const Durum& d) {
    std::lock_guard k(durumKilidi);
    auto kilit = surecKilidi(false);
    if (!kilit) return kilit.error();
    return yazKilitsiz(d);
}

HataVar durumDegistir(const std::function<void(Durum&)>& degisiklik) {
    std::lock_guard k(durumKilidi);
    auto kilit = surecKilidi(false);
    if (!kilit) return kilit.error();
    auto d = okuKilitsiz();
    degisiklik(d);
    return yazKilitsiz(d);
}

bool tamEkranTercihi(const PencereAyar& ayar) {
    if (ayar.Kiosk) return true;
    if (ayar.Profil != "uygulama") return false;
    if (auto t = durumOku().TamEkrBaslat) return *t;
    return ayar.TamEkr;
}

void tamEkranKaydet(bool tamEkran) {
    durumDegistir([&](Durum& d) { d.TamEkrBaslat = tamEkran; });
}
