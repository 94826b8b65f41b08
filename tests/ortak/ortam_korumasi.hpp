#pragma once
// Keeps the named environment variables and the folder values of the process as they were,
// and puts them back at the end of the scope.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/klasor.hpp"
#include "core/ortam.hpp"

class OrtamKorumasi {
public:
    OrtamKorumasi(std::initializer_list<const char*> degiskenler)
        : klasorler{programKlasoru, veriKlasoru, sunucuAdresi} {
        for (const char* d : degiskenler) eski.emplace_back(d, ortamVarsa(d));
    }
    ~OrtamKorumasi() {
        for (const auto& [ad, deger] : eski) {
            if (deger)
                ortamAyarla(ad, *deger);
            else
                ortamSil(ad);
        }
        programKlasoru = klasorler[0];
        veriKlasoru = klasorler[1];
        sunucuAdresi = klasorler[2];
    }
    OrtamKorumasi(const OrtamKorumasi&) = delete;
    OrtamKorumasi& operator=(const OrtamKorumasi&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> eski;
    std::vector<std::string> klasorler;
};
