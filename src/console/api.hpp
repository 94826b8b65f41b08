#pragma once
// Client of the maker's API service: a JSON request by POST, a JSON answer back.
#include <string>

#include "core/durum.hpp"
#include "core/hata.hpp"
#include "core/json.hpp"

// Exactly one of the answer object and the error. The shared client's limit is 25 s for the
// whole call; `yolSon` is the endpoint path appended to sunucuAdresi.
Sonuc<json> api(const std::string& yolSon, const json& istek);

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
