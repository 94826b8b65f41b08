#pragma once
// The tray's portable texts and rules: the menu, the unread tip and the choice of a menu item.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class YerlesikTemel;

// Tray menu identifiers; 0 is a separator (and a dismissed menu).
inline constexpr int tepsiAc = 1;
inline constexpr int tepsiCikis = 2;
inline constexpr int tepsiAyarlar = 3;

struct TepsiOgesi {
    int kimlik;
    std::string metin;
};
// The menu in its order: open, settings, separator, exit.
std::vector<TepsiOgesi> tepsiMenusu();
// What a chosen item does; UI thread.
void tepsiSecildi(YerlesikTemel& p, int kimlik);

// The tip with the unread count ("RAVIK Kasa — 12 okunmamış ileti"; the name alone for 0 or less).
std::string okunmamisIpucu(int sayi);

// The UTF-16 units of `metin` that fit an array of `birim` units with its closing NUL, cut before
// a surrogate pair rather than through it. None when the text holds a NUL (it is not copied).
std::optional<std::u16string> utf16Kes(std::string_view metin, size_t birim);
