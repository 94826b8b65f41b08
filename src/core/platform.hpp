#pragma once
// Small platform services of the entry point.
#include <string>
#include <string_view>
#include <vector>

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> komutSatiri();
// Writes to standard output (visible only when it is redirected on Windows).
void standartCiktiyaYaz(std::string_view metin);
