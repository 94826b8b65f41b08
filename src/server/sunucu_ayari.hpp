#pragma once
// The server room's settings: what the component preparation and the local PHP server take from
// outside. A caller or a test passes its own record; varsayilanSunucuAyari() gives the real one.
#include <chrono>
#include <functional>
#include <string>

#include "core/hata.hpp"

struct SunucuAyari {
    std::string phpSunucusu;  // release list and packages
    std::string vcSunucusu;   // the Visual C++ redistributable's link host
    // Windows: whether the downloaded Visual C++ installer may run (an Authenticode signature by
    // Microsoft); the error says why not.
    std::function<HataVar(const std::string& yol)> vcImzaDenetle;
    // The installation a preparation runs (phpKur; tests run the portable installation).
    std::function<HataVar(const SunucuAyari&)> kur;
    // Sees every change of step and percent of a preparation, under the progress record's lock.
    std::function<void(const std::string& adim, int yuzde)> izleyici;
    // How long a started PHP server may take to accept a connection.
    std::chrono::milliseconds hazirlikSuresi = std::chrono::seconds(10);
    // One command of the hosted application (setup, backup, database check): generous, but a hung
    // PHP must not block the console for good. A command still running then is killed.
    std::chrono::milliseconds cliSuresi = std::chrono::minutes(10);
    // PHP's error log ("php-hata.log") is moved aside to "php-hata.log.1" once it is past this
    // size, at each start and at each liveness check: nothing else bounds it.
    unsigned long long hataGunluguSiniri = 16ull << 20;
};

// The build's download hosts, the real signature check, phpKur, no watcher.
SunucuAyari varsayilanSunucuAyari();
