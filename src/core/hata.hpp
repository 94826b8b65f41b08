#pragma once
// Error values: every operation returns its result or a Hata with the Turkish text a user sees.
#include <expected>
#include <optional>
#include <string>
#include <utility>

struct Hata {
    std::string metin;             // Turkish text for the user
    const void* kimlik = nullptr;  // set only for errors compared by identity (see hataKimligi)

    Hata() = default;
    explicit Hata(std::string m, const void* k = nullptr) : metin(std::move(m)), kimlik(k) {}
    const std::string& mesaj() const { return metin; }
    bool ayni(const Hata& diger) const { return kimlik != nullptr && kimlik == diger.kimlik; }
};

template <class T>
using Sonuc = std::expected<T, Hata>;

// No result, only a possible failure.
using HataVar = std::optional<Hata>;

inline std::unexpected<Hata> hataDon(std::string metin) { return std::unexpected(Hata(std::move(metin))); }
inline std::unexpected<Hata> hataDon(Hata h) { return std::unexpected(std::move(h)); }
