#pragma once
// The window layer's entry points used by the drivers, the console and the start-up.
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/gorev.hpp"
#include "core/hata.hpp"
#include "core/pencere_ayar.hpp"
#include "core/sayfa.hpp"

struct YerlesikAyari;
// Shows the window and blocks until it closes; an error when it cannot be shown. The embedded
// window's settings are the real ones unless a test gives its own.
HataVar uygulamaPenceresi(const PencereAyar& ayar);
HataVar uygulamaPenceresi(const PencereAyar& ayar, const YerlesikAyari& ic);
// Closes the open application window from any task; uygulamaPenceresi then returns.
void pencereKapat();
// Whether the last window ended because pencereKapat asked for it (a normal end).
bool pencereKapatildiMi();
// Brings the open embedded window to the front; nothing when none is open.
void pencereOne();

// A desktop notification (Windows: a tray balloon) and the unread count; safe from any thread,
// nothing when no embedded window is open.
void bildirimGoster(const std::string& baslik, const std::string& govde);
void okunmamisGoster(int sayi);

// A request that the application window close so that the program ends (room for one).
extern Kuyruk<Bos> cikisIstegi;
