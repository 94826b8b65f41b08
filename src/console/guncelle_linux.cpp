/*
 * Reads the host name and gives the installer mode 0755 on Linux.
 */
#include <unistd.h>

#include "console/guncelle.hpp"
#include "core/dosya.hpp"

std::string bilgisayarAdi() {
    char ad[256] = {};
    if (gethostname(ad, sizeof ad - 1) != 0) return {};
    return ad;
}

HataVar kurulumHazirla(const std::string& yol) { return izinVer(yol, 0755); }
