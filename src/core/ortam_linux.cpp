/*
 * Reads and changes the process environment through the C library. ortamVarsa tells an unset
 * variable from an empty one; ortamDegeri gives an empty string for both.
 */
#include <unistd.h>

#include <cstdlib>

#include "core/ortam.hpp"
#include "core/sistem_ic.hpp"

extern char** environ;

std::string ortamDegeri(std::string_view ad) { return ortamVarsa(ad).value_or(std::string()); }

std::optional<std::string> ortamVarsa(std::string_view ad) {
    // The copy supplies the terminating NUL that a string_view does not promise.
    const char* d = ::getenv(std::string(ad).c_str());
    if (!d) return std::nullopt;
    return std::string(d);
}

void ortamAyarla(std::string_view ad, std::string_view deger) {
    ::setenv(std::string(ad).c_str(), std::string(deger).c_str(), 1);
}

void ortamSil(std::string_view ad) { ::unsetenv(std::string(ad).c_str()); }

std::vector<std::string> ortamListesi() {
    std::vector<std::string> o;
    // environ itself can be null, for instance after clearenv.
    for (char** e = environ; e && *e; ++e) o.emplace_back(*e);
    return o;
}

bool yoneticiMi() { return ::geteuid() == 0; }

bool sistemIc::ortamAdiAyni(std::string_view a, std::string_view b) { return a == b; }
