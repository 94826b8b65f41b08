#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "server/bilesen.hpp"

// Linux needs no Visual C++ runtime and takes PHP from the system's packages.
HataVar vcRuntimeDenetle(const SunucuAyari&) { return std::nullopt; }

HataVar microsoftImzasi(const std::string&) { return Hata("Authenticode imzası yalnızca Windows'ta denetlenir"); }

HataVar phpKur(const SunucuAyari& ayar) {
    if (!phpYolu().empty()) return phpVarsaDenetle(ayar);
    return Hata("PHP bulunamadı. Lütfen PHP'yi SQLite desteğiyle kurun: sudo apt-get install php-cli php-sqlite3");
}

// Archive modes are not applied, so the unpacked program gets its execute bit here.
void phpCalistirilabilirYap(const std::string& yol) { izinVer(yol, 0755); }
