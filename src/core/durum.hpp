#pragma once
// The state file "durum.json".
#include <functional>
#include <optional>
#include <string>

#include "core/hata.hpp"

struct Durum {
    std::string ServisBitis;           // "servis_bitis"
    std::string SonGuncelleme;         // "son_guncelleme_denetim"
    std::optional<bool> Kiosk;         // "kiosk"
    std::optional<bool> TamEkran;      // "tam_ekran"
    std::optional<bool> TamEkrBaslat;  // "tam_ekran_baslat"
    int Port = 0;                      // "port"
};

Durum durumOku();
HataVar durumYaz(const Durum& d);
// Reads, changes and writes under one hold of the state lock, so that two tasks changing
// different fields cannot undo each other. Every change of a field goes through it.
HataVar durumDegistir(const std::function<void(Durum&)>& degisiklik);

// Encoding and decoding of the file's exact form (exposed for tests).
std::string durumMetni(const Durum& d);
Durum durumCoz(std::string_view metin);

struct PencereAyar;
bool tamEkranTercihi(const PencereAyar& ayar);
void tamEkranKaydet(bool tamEkran);
