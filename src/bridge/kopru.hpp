#pragma once
// The page bridge: the script injected into every page and the dispatcher of its messages.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/sayfa.hpp"

// What the bridge asks of the window and the system; an empty member does nothing. The default
// instance takes them from the window-bridge record (core/sayfa.hpp) that the program fills.
struct KopruEylemleri {
    std::function<void(const std::string& baslik, const std::string& govde)> bildirim;
    std::function<void(int sayi)> okunmamis;
    std::function<void(const std::string& adres)> disAc;
    // Full screen and kiosk of the window; none: neither.
    std::function<SayfaKipi()> kip;
};

// The script added at document start: the product object followed by the fixed page script.
std::string kopruBetigiUret();

// One page message from the window whose start address is `adres`, posted by the document at
// `kaynak`. Returns at once; the work runs on a background task and answers through sayfayaGonder.
void sayfaIletisi(const std::string& ileti, const std::string& kaynak, const std::string& adres,
                  std::function<void()> tamEkranDegistir, std::function<void()> kapat);

// The one way to send a JSON object to the page: dropped when no page-script runner is published.
void sayfayaGonder(const nlohmann::json& nesne);

// Closes every open port of the page and joins their lanes (at the end of a window, so that
// no device task outlives it).
void seriHepsiniKapat();
// The window's top-level document changed: nothing of the previous document may reach the next.
void sayfaBelgesiDegisti();
