#pragma once
// Preparation of the components that local mode needs: the Visual C++ runtime (Windows) and PHP.
#include <functional>
#include <string>
#include <string_view>

#include "core/hata.hpp"
#include "server/sunucu_ayari.hpp"

struct PhpPaketi {
    std::string adres;
    std::string sha256;
};

// Runs one preparation (ayar.kur), reporting into `hazirlik`; does nothing while one runs or
// after one has succeeded.
void bilesenHazirla(const SunucuAyari& ayar = varsayilanSunucuAyari());
// True when phpYolu finds a PHP executable.
bool bilesenHazirMi();

// Installs PHP when phpYolu does not find one (platform file: Windows downloads it, Linux
// only tells how to install it).
HataVar phpKur(const SunucuAyari& ayar);
// Installs the Visual C++ runtime when it is missing (nothing to do on Linux).
HataVar vcRuntimeDenetle(const SunucuAyari& ayar);
// The installation after the runtime check: package from the installation folder or the
// release list, unpacking beside the target, php.ini, swap and the self-check.
HataVar phpPaketiKur(const SunucuAyari& ayar);
// The self-check of a PHP program: it runs and has SQLite support; logs "PHP hazır: ...".
HataVar phpDenetle(const std::string& program);
// The self-check of the PHP that phpYolu finds, reported as the step "PHP denetleniyor".
HataVar phpVarsaDenetle(const SunucuAyari& ayar);
// Chooses the package from the release list on the download host.
Sonuc<PhpPaketi> phpSurumBul(const SunucuAyari& ayar);
// The choice from the list's text: branches 8.3, 8.4, 8.2, non-thread-safe 64-bit builds; the
// package addresses are on `sunucu`.
Sonuc<PhpPaketi> phpSurumSec(std::string_view liste, std::string_view sunucu);

// The platform's check of a downloaded Visual C++ installer (an Authenticode signature by
// Microsoft on Windows; Linux never runs one and refuses).
HataVar microsoftImzasi(const std::string& yol);

// Platform step after the swap: makes the unpacked PHP program runnable where the system needs
// an execute permission that the archive does not give.
void phpCalistirilabilirYap(const std::string& yol);
