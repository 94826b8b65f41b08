#include "core/zaman.hpp"

#include <cstdio>

namespace {
std::tm yerel(SistemZamani t, long* ofset = nullptr) {
    auto y = yerelZaman(std::chrono::system_clock::to_time_t(t));
    if (ofset) *ofset = y.ofsetSaniye;
    return y.tm;
}
}  // namespace

std::string rfc3339(SistemZamani t) {
    long o = 0;
    std::tm tm = yerel(t, &o);
    char isaret = o < 0 ? '-' : '+';
    if (o < 0) o = -o;
    char b[96];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, isaret, o / 3600, (o / 60) % 60);
    return b;
}

std::string gunlukZamani(SistemZamani t) {
    std::tm tm = yerel(t);
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return b;
}

std::string dosyaDamgasi(SistemZamani t) {
    std::tm tm = yerel(t);
    char b[64];
    std::snprintf(b, sizeof b, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return b;
}

std::string ayDamgasi(SistemZamani t) {
    std::tm tm = yerel(t);
    char b[48];
    std::snprintf(b, sizeof b, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    return b;
}
