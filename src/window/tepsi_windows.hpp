#pragma once
// The tray icon of a Windows window: its constructor adds the icon, its destructor removes it;
// balloons, the tip and the popup menu go through it. Windows only.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/winapi_windows.hpp"
#include "window/tepsi.hpp"

// Writes `metin` into a fixed UTF-16 array of a Windows record with its closing NUL, cut to fit
// (before a surrogate pair, never through it); a text holding a NUL leaves the array unchanged.
void utf16KopyalaIc(wchar_t* hedef, size_t birim, std::string_view metin);
template <size_t N>
void utf16Kopyala(wchar_t (&hedef)[N], std::string_view metin) {
    utf16KopyalaIc(hedef, N, metin);
}

class TepsiSimgesi {
public:
    // The icon of `pencere` with the product's name as its tip; its events reach the window as
    // the message `mesaj`, which the window hands to olay. UI thread, like every member.
    TepsiSimgesi(HWND pencere, UINT mesaj, TepsiSahibi& sahip);
    ~TepsiSimgesi();
    TepsiSimgesi(const TepsiSimgesi&) = delete;
    TepsiSimgesi& operator=(const TepsiSimgesi&) = delete;

    void balon(const std::string& baslik, const std::string& metin);
    void ipucu(const std::string& metin);
    // The icon's event (the LPARAM of the window's `mesaj`): a click opens, the right button the menu.
    void olay(LPARAM lp);

private:
    winapi::notifyIconData veri() const;
    void menuAc();
    HWND hwnd;
    UINT mesaj;
    TepsiSahibi& sahip;
};
