// The process entry point; everything it does lives in baslangic.cpp.
#include "core/baslangic.hpp"
#include "core/platform.hpp"

int main() { return girisNoktasi(komutSatiri()); }
