#pragma once
// The two run drivers of the first instance; each returns when the program is to end.
#include <chrono>
#include <stop_token>
#include <string>

void yerelCalistir();
void bulutCalistir();

// The e-mail product's compose address: the base, "posta?yaz=" and the text as a query component.
std::string lunetYaz(const std::string& taban, const std::string& metin);

// The system asked the program to end (a signal): closes whatever window is open, again and
// again until the driver has seen it go, so that the driver ends in its order (window, watchdog,
// server). True once `dur` is asked (the program is ending in order); false if the program has
// not ended within `sure`, and the caller then ends it.
bool kapanisIste(std::chrono::milliseconds sure, std::stop_token dur);
