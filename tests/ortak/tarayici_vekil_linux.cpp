#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/dosya.hpp"
#include "core/ortam.hpp"
#include "core/tutamac_linux.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/tarayici_vekil_kilidi.hpp"

void vekilYerlestir(const std::string& klasor, std::string& eski) {
    auto bin = yolBirlestir(klasor, "bin");
    klasorOlustur(bin);
    ::symlink(fiksturYolu("tarayici_vekil").c_str(), yolBirlestir(bin, "chromium").c_str());
    eski = ortamDegeri("PATH");
    ortamAyarla("PATH", bin + ":" + eski);
}

void vekilGeriAl(const std::string& eski) { ortamAyarla("PATH", eski); }

void vekilKaldir(const std::string& klasor) {
    // Real browsers may be installed: leave PATH with nothing on it.
    auto bos = yolBirlestir(klasor, "bos");
    klasorOlustur(bos);
    ortamAyarla("PATH", bos);
}

bool kilitTutuluyor(const std::string& yol) {
    Fd fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    // A shared lock is refused only while someone holds the exclusive one.
    return ::flock(fd.al(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}
