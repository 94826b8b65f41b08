#include "window/yerlesik_platform.hpp"

// The embedded window on Windows is not part of this build yet.
bool yerlesikKapat() { return false; }
bool yerlesikKapatildiMi() { return false; }
void yerlesikOne() {}
void yerlesikBildirim(const std::string&, const std::string&) {}
void yerlesikOkunmamis(int) {}
