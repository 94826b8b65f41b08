#pragma once
// Local-time texts.
#include <chrono>
#include <ctime>
#include <string>

using SistemZamani = std::chrono::system_clock::time_point;

struct YerelZaman {
    std::tm tm{};
    long ofsetSaniye = 0;  // east of UTC
};

// Platform: the local broken-down time and zone offset of a moment.
YerelZaman yerelZaman(std::time_t t);

// RFC 3339 with the zone offset and whole seconds: 2025-03-07T18:02:11+03:00.
std::string rfc3339(SistemZamani t = std::chrono::system_clock::now());
// "2025-03-07 14:02:11" for the log.
std::string gunlukZamani(SistemZamani t = std::chrono::system_clock::now());
// "20250307-143005" for file names.
std::string dosyaDamgasi(SistemZamani t = std::chrono::system_clock::now());
// "2025-03" for the monthly log file.
std::string ayDamgasi(SistemZamani t = std::chrono::system_clock::now());
