#pragma once
// The server room's settings: what the component preparation and the local PHP server take from
// outside. A caller or a test passes its own record; varsayilanYerelSunucuAyari() gives the real one.
#include <chrono>
#include <functional>
#include <string>

#include "core/hata.hpp"

struct YerelSunucuAyari {
    std::string phpSunucusu;  // release list and packages
    std::string vcSunucusu;   // the Visual C++ redistributable's link host
    // Windows: whether the downloaded Visual C++ installer may run (an Authenticode signature by
    // Microsoft); the error says why not.
    std::function<HataVar(const std::string& yol)> vcImzaDenetle;
    // The installation a preparation runs (phpKur; tests run the portable installation).
    std::function<HataVar(const YerelSunucuAyari&)> kur;
    // Sees every change of step and percent of a preparation, under the progress record's lock.
    std::function<void(const std::string& adim, int yuzde)> izleyici;
    // How long a started PHP server may take to accept a connection.
    std::chrono::milliseconds hazirlikSuresi = std::chrono::seconds(10);
};

// The build's download hosts, the real signature check, phpKur, no watcher.
YerelSunucuAyari varsayilanYerelSunucuAyari();
