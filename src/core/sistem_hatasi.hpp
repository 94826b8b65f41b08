#pragma once
// Turkish texts for the system errors that users meet most: one table for both builds, used
// wherever a system error reaches a message (through linuxIc::neden and windowsIc::neden).
#include <optional>
#include <string>
#include <string_view>

enum class SistemHatasi { bulunamadi, erisimYok, diskDolu, saltOkunur, kullanimda, zatenVar, cokUzun };

std::string_view sistemHataMetni(SistemHatasi tur);

// The kind of an error number of this system (errno on Linux, a Win32 code on Windows); none for
// the errors the table does not know.
std::optional<SistemHatasi> sistemHataTuru(long kod);

// The kind of a C library errno value (the same numbers on Linux; its own on Windows).
std::optional<SistemHatasi> errnoTuru(int e);
// The text a user sees for an errno value: the table's, else the library's own words.
std::string errnoAciklamasi(int e);

// The text a user sees for an error number: the table's when it knows the kind, else the
// system's own words as given.
std::string sistemHataAciklamasi(long kod, std::string_view sistemin);
