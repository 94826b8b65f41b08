#pragma once
// The tray's portable texts and rules: the menu, the unread tip, the choice of a menu item, and
// what the tray asks of the window that owns it. The icon itself is a class per platform
// (tepsi_windows.hpp, tepsi_linux.hpp) that the window holds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What the tray's icon, menu and balloon ask of their window (the window implements it). UI thread.
class TepsiSahibi {
public:
    // Brings the window back and to the front.
    virtual void one() = 0;
    // Ends the window, also when it is hidden to the tray.
    virtual void kapatIste() = 0;
    // The window in front with the page's settings dialog.
    virtual void ayarlariAc() = 0;

protected:
    ~TepsiSahibi() = default;
};

// What a chosen item does; UI thread.
void tepsiSecildi(TepsiSahibi& sahip, int kimlik);

// The tip with the unread count ("RAVIK Kasa — 12 okunmamış ileti"; the name alone for 0 or less).
std::string okunmamisIpucu(int sayi);

// The UTF-16 units of `metin` that fit an array of `birim` units with its closing NUL, cut before
// a surrogate pair rather than through it. None when the text holds a NUL (it is not copied).
std::optional<std::u16string> utf16Kes(std::string_view metin, size_t birim);
