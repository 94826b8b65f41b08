#pragma once
// Environment variables (UTF-8 on every platform).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string ortamDegeri(std::string_view ad);  // empty when unset
std::optional<std::string> ortamVarsa(std::string_view ad);
void ortamAyarla(std::string_view ad, std::string_view deger);
void ortamSil(std::string_view ad);
// The whole environment as "NAME=value" entries.
std::vector<std::string> ortamListesi();
// Entries of ekler replace inherited ones of the same name (case-insensitive on Windows).
std::vector<std::string> ortamBirlestir(const std::vector<std::string>& taban, const std::vector<std::string>& ekler);
// Whether the process runs as the superuser (Linux); false on Windows.
bool yoneticiMi();
