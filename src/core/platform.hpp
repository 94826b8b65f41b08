#pragma once
// Small platform services of the entry point.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/surec.hpp"

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> komutSatiri();
// Writes to standard output (visible only when it is redirected on Windows).
void standartCiktiyaYaz(std::string_view metin);

// A modal message box with no owner; returns when the user has closed it. Every message box of
// the system goes through here with the product's Ad as caption.
// Test hook: when "QUORVIN_TEST_MESAJ" names a file, the caption and the text are appended to it
// (each followed by a line feed) instead, because a real box would block an unattended run.
void mesajKutusu(std::string_view baslik, std::string_view metin);

// The operating-system name for logs and reports, worked out once per process (on Windows from
// the registry, with PowerShell only when that fails).
std::string isletimAdi();
// The Windows name from the registry's product name and build number: that product name still
// says "Windows 10" on Windows 11 (build 22000 and later). "Microsoft " in front, as the system's
// own caption has it; empty when the product name is.
std::string windowsAdiKayittan(std::string_view urunAdi, std::string_view yapiNumarasi);
// The naming rule shared by the platforms: the fallback when empty, at most 70 bytes (never
// cutting a UTF-8 character), then " x64".
std::string isletimAdiBicimle(std::string_view ham, std::string_view bosIse);

// Runs a program hidden and returns its trimmed standard output; empty when it cannot start or
// ends with a non-zero status. Standard error is discarded.
std::string komutCikti(std::string_view program, const std::vector<std::string>& argumanlar);
// Makes a command run without any window.
void gizliKomut(SurecAyar& ayar);

// The platform's end hook, called once just before the entry point returns.
void bitis();

// Whether a switch is present, compared whole with Unicode simple case folding.
bool anahtarVar(const std::vector<std::string>& argumanlar, std::string_view anahtar);

// Whether the application window opens in kiosk mode.
bool kioskAcik();
// The same with the stored preference already read.
bool kioskAcik(std::optional<bool> kayitliTercih);
// The rule behind kioskAcik: "--kiosk", then "--pencere", then the stored preference, then the
// product's default.
bool kioskKarari(const std::vector<std::string>& argumanlar, std::optional<bool> kayitli, bool urunVarsayilani);

// The first argument whose lower-case form begins with "mailto:", as written; empty when none.
std::string mailtoArg();
std::string mailtoBul(const std::vector<std::string>& argumanlar);

// True when this process is the first instance of the product. The guard is held until the
// process ends and is released by the system however it ends.
bool tekOrnek();

// The name of that guard: Windows the per-logon mutex of the product; Linux the lock file in the
// user's runtime folder, one per product and data folder (empty when there is no such folder).
std::string tekOrnekAdi();

// Whether another process holds the product's single-instance guard now (this process's own
// guard does not count). Nothing is taken.
bool baskaOrnekVar();

// Hands the system's requests to end (Linux: SIGTERM, SIGINT, SIGHUP) to `kapat`, called on a
// task of its own with the signal number and that task's stop token (asked when the program ends
// in order meanwhile), so that the program can end in order. Nothing on Windows, where the
// children die with the program through their job object.
void kapanisIstegiIzle(std::function<void(int, std::stop_token)> kapat);
