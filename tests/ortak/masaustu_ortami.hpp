#pragma once
// A desktop of the test process's own (Linux): an X server, a window manager, a private session
// bus and the stand-in tray host and notification daemon on it. Made once per process at first
// use and set in the process environment (DISPLAY, DBUS_SESSION_BUS_ADDRESS), so that the
// embedded window of this process and every program it starts land on it.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/hata.hpp"

namespace masaustu {
enum class Hazirlik {
    hazir,
    eksik,  // the machine lacks a program it needs
    bozuk,  // everything is there and it still did not come up (the reason tells why)
};
// Starts it when needed; the reason of anything but `hazir` goes into `neden`.
Hazirlik hazirla(std::string* neden = nullptr);
// The calls the stand-in services recorded, oldest first.
std::vector<nlohmann::json> kayitlar();
// The desktop notifications among them ("Notify" calls).
std::vector<nlohmann::json> bildirimler();
// Runs a command line (split at blanks, no quoting) and returns its standard output.
Sonuc<std::string> komut(const std::vector<std::string>& argumanlar);
// A D-Bus call on the private bus through gdbus; the reply text as gdbus prints it.
Sonuc<std::string> dbusCagir(const std::string& hedef, const std::string& yol, const std::string& yontem,
                             const std::vector<std::string>& argumanlar = {});
// Windows whose title matches (xdotool search --name), as decimal ids.
std::vector<std::string> pencereler(const std::string& baslik, bool yalnizGorunen = true);
// _NET_WM_STATE of a window as the window manager has set it.
std::string pencereDurumu(const std::string& kimlik);
// x, y, width, height of a window on the screen.
// The window's close box: the window manager asks the window to close (WM_DELETE_WINDOW), as a
// click on the box does. Unlike Alt+F4 it does not depend on which window has the keyboard.
void kapatKutusu(const std::string& kimlik);
std::vector<int> pencereGeometrisi(const std::string& kimlik);
// Width and height of the screen.
std::pair<int, int> ekranBoyutu();
}  // namespace masaustu
