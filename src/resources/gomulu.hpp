#pragma once
// Files compiled into the program (see cmake/Kaynaklar.cmake, tools/gom.py).
#include <string_view>

// The bytes of an embedded file by its name, e.g. "konsol.html"; empty when
// no file has that name. The data lives for the whole run and is followed by
// a NUL that is not part of it.
std::string_view gomuluKaynak(std::string_view ad);

// The setup and service console's page template.
inline std::string_view konsolSayfasi() { return gomuluKaynak("konsol.html"); }

// The console icon: a 512 x 512 RGBA PNG, served as it is.
inline std::string_view konsolIkonu() { return gomuluKaynak("ikon.png"); }
