#pragma once
// Client of the maker's API service: a JSON request by POST, a JSON answer back.
#include <chrono>
#include <string>

#include "core/durum.hpp"
#include "core/hata.hpp"
#include "core/json.hpp"

// The limit of one call, body included.
inline constexpr std::chrono::milliseconds apiSuresi = std::chrono::seconds(25);

// Exactly one of the answer object and the error; `yolSon` is the endpoint path appended to
// sunucuAdresi.
Sonuc<json> api(const std::string& yolSon, const json& istek, std::chrono::milliseconds sure = apiSuresi);

// "QUORVIN-<KOD>/<version> (<os>)".
std::string apiKullaniciAraci();

// The service technician's sign-in.
bool servisAcik();
// The same from a state record already read.
bool servisDonemiAcik(const Durum& d);
void servisKoduAyarla(const std::string& kod);
std::string servisKodu();
// Console operations "servis-giris" and "servis-cikis".
json servisGiris(const json& istek);
json servisCikis(const json& istek);
