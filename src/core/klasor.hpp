#pragma once
// The program folder, the data folder and the fixed names inside them.
#include <string>

#include "core/hata.hpp"

// Set once by klasorleriHazirla at start, only read afterwards. Never destroyed: a background task
// may still read them while the program ends.
extern std::string& programKlasoru;
extern std::string& veriKlasoru;
extern std::string& sunucuAdresi;  // the maker's API base address, without a trailing "/"

// Sets the three values and creates the data folder with "depo", "yedekler" and "gunluk".
HataVar klasorleriHazirla();

std::string veriKoku();
std::string uygulamaKlasoru();  // "QUORVIN_UYGULAMA" (read at every call) or programKlasoru/app
std::string phpYolu();          // empty: PHP is not ready
std::string configDosyasi();
std::string depoKlasoru();
std::string durumDosyasi();
// "php" or "php.exe": the PHP executable's file name on this platform.
std::string phpProgramAdi();
