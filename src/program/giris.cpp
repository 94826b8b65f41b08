// The process entry point; everything it does lives in baslangic.cpp.
#include "core/platform.hpp"
#include "program/baslangic.hpp"

int main() { return girisNoktasi(komutSatiri()); }
