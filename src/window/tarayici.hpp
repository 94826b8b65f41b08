#pragma once
// The browser fallback: a browser in application mode, and the system's handler for addresses.
#include <memory>
#include <string>
#include <vector>

#include "core/hata.hpp"
#include "core/pencere_ayar.hpp"
#include "core/surec.hpp"

// Whether this window keeps the crash markers ("yerlesik.calisiyor", "yerlesik.cokme",
// "yerlesik.kapali"): the application window alone. Every window honours "yerlesik.kapali".
bool cokmeSayilir(const PencereAyar& ayar);

// The browser path alone: starts the browser and waits for its process.
HataVar tarayiciPenceresi(const PencereAyar& ayar);
// The argument list of the browser window, in its fixed order.
std::vector<std::string> tarayiciArgumanlari(const std::string& adres, const std::string& profil, bool tamEkranla);
Sonuc<std::unique_ptr<Surec>> pencereAc(const std::string& adres, const std::string& profil, bool tamEkranla);
// Full path of the first browser found; empty when none.
std::string tarayiciBul();
// Ends the waited-for browser process, if any. Safe from any thread at any time.
void tarayiciKapat();
// Whether the last browser window ended because tarayiciKapat asked for it.
bool tarayiciKapatildiMi();
// Forgets that mark: a new window is opening.
void tarayiciKapatmaIsaretiSil();
// Opens an address with the system's default handler; reports nothing.
void disAc(const std::string& adres);

// Platform: extra arguments that this system needs (Linux as root: no sandbox).
std::vector<std::string> tarayiciEkArgumanlari();
