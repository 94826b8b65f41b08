#pragma once
// What the window, the page bridge and the drivers share about the page shown in the embedded
// window. It lives in core because those rooms sit beside each other and none may link another.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

// The page-script runner, published by an embedded window while it is open (under betikKilit).
// Calling it only queues the script for the UI thread; its result is never awaited.
extern std::mutex betikKilit;
extern std::function<void(const std::string&)> betikCalistir;
// Runs a script in the page when an embedded window has published its runner; false otherwise.
bool betikCalistirVarsa(const std::string& betik);

// Full screen and kiosk as last applied to the application window; read by "ayar.oku".
extern std::atomic<bool> sayfaTamEkran;
extern std::atomic<bool> sayfaKiosk;
