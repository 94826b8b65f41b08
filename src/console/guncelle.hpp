#pragma once
// Updates from the maker's API service: check, download, verify and start the installer.
#include <chrono>
#include <string>

#include "core/hata.hpp"
#include "core/json.hpp"

struct GuncellemeBilgisi {
    bool Var = false;
    std::string Surum;
    std::string Baslik;
    std::string Notlar;
    bool Zorunlu = false;
    std::string Mesaj;
    std::string Sha256;
};

json guncellemeJson(const GuncellemeBilgisi& b);

json cihazBilgisi();
// The device information, plus "servis_kod" during an open sign-in period.
json guncellemeIstegi();

Sonuc<GuncellemeBilgisi> guncellemeDenetle();
// The download's overall time limit.
inline constexpr std::chrono::milliseconds guncellemeIndirmeSuresi = std::chrono::minutes(30);

// The largest installer taken; an announced length above it is refused before anything is written.
inline constexpr long long guncellemeBoyutSiniri = 1LL << 30;

HataVar guncellemeUygula(std::chrono::milliseconds indirmeSinir = guncellemeIndirmeSuresi,
                         long long enFazla = guncellemeBoyutSiniri);

// "guncelleme-<version>.exe" with every character but letters, digits, ".", "-" and "_" made "_".
std::string kurulumDosyaAdi(const std::string& surum);

// Console operations "guncelle-denetle" and "guncelle-uygula" (the latter asks the program to
// quit 1.5 s after the installer has started).
json guncelleDenetleIslemi(const json& istek);
json guncelleUygulaIslemi(const json& istek);

// The local driver's check 20 s after its start; logs "güncelleme var: ..." when one exists.
void arkaPlanGuncellemeDenetimi(std::chrono::milliseconds gecikme = std::chrono::seconds(20));

// Platform: the computer's host name (empty when unknown).
std::string bilgisayarAdi();
// Platform: makes the verified installer runnable where the system needs that.
HataVar kurulumHazirla(const std::string& yol);
