#pragma once
// Progress of the component preparation, read by the setup console.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

// A copy of the record's fields taken under its lock.
struct HazirlikDurumu {
    bool calisiyor = false;
    std::string adim;
    int yuzde = 0;
    std::string hataMetni;
    bool tamam = false;
};

// Sees every change of step and percent, under the record's lock (tests record the sequence,
// which polling could miss). The run that writes passes it; none by default.
using HazirlikIzleyici = std::function<void(const std::string& adim, int yuzde)>;

struct Hazirlik {
    std::mutex kilit;  // guards every field below
    bool calisiyor = false;
    std::string adim;
    int yuzde = 0;
    std::string hataMetni;
    bool tamam = false;

    // Sets the step text and percent under the lock.
    void yaz(std::string_view adim, int yuzde, const HazirlikIzleyici& izleyici = {});
    // The same for a caller that holds the lock.
    void yazKilitli(std::string_view adim, int yuzde, const HazirlikIzleyici& izleyici = {});
    HazirlikDurumu oku();
};

// Never destroyed: the preparation task may still write it while the program ends.
extern Hazirlik& hazirlik;
