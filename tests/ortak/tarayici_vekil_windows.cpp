#include <windows.h>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/tutamac_windows.hpp"
#include "core/urun.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/tarayici_vekil_kilidi.hpp"

void vekilYerlestir(const std::string& klasor, std::string& eski) {
    auto hedef = yolBirlestir(klasor, "Microsoft\\Edge\\Application");
    klasorOlustur(hedef);
    auto kaynak = w(fiksturYolu("tarayici_vekil"));
    auto yeni = w(yolBirlestir(hedef, "msedge.exe"));
    CopyFileW(reinterpret_cast<LPCWSTR>(kaynak.ptr()), reinterpret_cast<LPCWSTR>(yeni.ptr()), FALSE);
    eski = ortamDegeri("ProgramFiles(x86)");
    ortamAyarla("ProgramFiles(x86)", klasor);
}

void vekilGeriAl(const std::string& eski) { ortamAyarla("ProgramFiles(x86)", eski); }

// The variable points at the emptied folder again, because TarayiciVekili::kaldir restores the old
// value first and an installed Edge would then be found.
void vekilKaldir(const std::string& klasor) {
    dosyaSil(yolBirlestir(klasor, "Microsoft\\Edge\\Application\\msedge.exe"));
    ortamAyarla("ProgramFiles(x86)", klasor);
}

bool kilitTutuluyor(const std::string& yol) {
    auto g = w(yol);
    DosyaTutamaci h(CreateFileW(reinterpret_cast<LPCWSTR>(g.ptr()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A lock file that cannot be opened counts as not held.
    if (!h.gecerli()) return false;
    // The byte the holder locked: a shared lock of it is refused at once while it holds it.
    // Ours goes with the handle.
    OVERLAPPED ov{};
    return !LockFileEx(h.al(), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov) && GetLastError() == ERROR_LOCK_VIOLATION;
}
