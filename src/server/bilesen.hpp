#pragma once
// Preparation of the components that local mode needs: the Visual C++ runtime (Windows) and PHP.
#include <functional>
#include <string>
#include <string_view>

#include "core/hata.hpp"

// The hosts the preparation downloads from: the build settings, unless a test points them at
// a loopback server. Read only while a preparation runs.
struct BilesenSunuculari {
    std::string php;  // release list and packages
    std::string vc;   // the Visual C++ redistributable's link host
};
extern BilesenSunuculari bilesenSunuculari;

struct PhpPaketi {
    std::string adres;
    std::string sha256;
};

// Runs one preparation, reporting into `hazirlik`; does nothing while one runs or after one
// has succeeded.
void bilesenHazirla();
// The same with another installer in place of phpKur (tests run the portable installation).
void bilesenHazirlaIle(const std::function<HataVar()>& kur);
// True when phpYolu finds a PHP executable.
bool bilesenHazirMi();

// Installs PHP when phpYolu does not find one (platform file: Windows downloads it, Linux
// only tells how to install it).
HataVar phpKur();
// Installs the Visual C++ runtime when it is missing (nothing to do on Linux).
HataVar vcRuntimeDenetle();
// The installation after the runtime check: package from the installation folder or the
// release list, unpacking beside the target, php.ini, swap and the self-check.
HataVar phpPaketiKur();
// The self-check of a PHP program: it runs and has SQLite support; logs "PHP hazır: ...".
HataVar phpDenetle(const std::string& program);
// The self-check of the PHP that phpYolu finds, reported as the step "PHP denetleniyor".
HataVar phpVarsaDenetle();
// Chooses the package from the release list on the download host.
Sonuc<PhpPaketi> phpSurumBul();
// The choice from the list's text: branches 8.3, 8.4, 8.2, non-thread-safe 64-bit builds.
Sonuc<PhpPaketi> phpSurumSec(std::string_view liste);

// Windows only: whether the downloaded Visual C++ installer may run (an Authenticode signature
// by Microsoft); the error says why not. Tests replace it for their stand-in installer.
extern std::function<HataVar(const std::string& yol)> vcImzaDenetle;

// Platform step after the swap: makes the unpacked PHP program runnable where the system needs
// an execute permission that the archive does not give.
void phpCalistirilabilirYap(const std::string& yol);
