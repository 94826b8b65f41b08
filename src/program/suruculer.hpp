#pragma once
// The two run drivers of the first instance; each returns when the program is to end.
#include <chrono>
#include <string>

void yerelCalistir();
void bulutCalistir();

// The e-mail product's compose address: the base, "posta?yaz=" and the text as a query component.
std::string lunetYaz(const std::string& taban, const std::string& metin);

// The system asked the program to end (a signal): closes whatever window is open, again and
// again until the driver has seen it go, so that the driver ends in its order (window, watchdog,
// server). Returns only if the program has not ended within `sure`; the caller then ends it.
void kapanisIste(std::chrono::milliseconds sure);
