// The process entry point; everything it does lives in baslangic.cpp.
#include "program/baslangic.hpp"
#include "core/platform.hpp"

int main() { return girisNoktasi(komutSatiri()); }
