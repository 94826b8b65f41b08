#pragma once
// The window layer's entry points used by the drivers, the console and the start-up.
#include <functional>
#include <mutex>
#include <string>

#include "core/hata.hpp"
#include "core/pencere_ayar.hpp"

// Shows the window and blocks until it closes; an error when it cannot be shown.
HataVar uygulamaPenceresi(const PencereAyar& ayar);
// Closes the open application window from any task; uygulamaPenceresi then returns.
void pencereKapat();
// Whether the last window ended because pencereKapat asked for it (a normal end).
bool pencereKapatildiMi();
// Brings the open embedded window to the front; nothing when none is open.
void pencereOne();

// The page-script runner, published by an embedded window while it is open (under betikKilit).
extern std::mutex betikKilit;
extern std::function<void(const std::string&)> betikCalistir;
// Runs a script in the page when an embedded window has published its runner; false otherwise.
bool betikCalistirVarsa(const std::string& betik);
