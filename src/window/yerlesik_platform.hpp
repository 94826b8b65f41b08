#pragma once
// What each platform's embedded window offers the portable window entry points (pencere.cpp).
// Safe from any thread; each does nothing when no embedded window is open.
#include <string>

// Marks the open embedded window's close as final and asks it to close; false when none is open.
bool yerlesikKapat();
// Whether the last embedded window ended because yerlesikKapat asked for it.
bool yerlesikKapatildiMi();
void yerlesikOne();
void yerlesikBildirim(const std::string& baslik, const std::string& govde);
void yerlesikOkunmamis(int sayi);
