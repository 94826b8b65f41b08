#pragma once
// Streaming download into a file, with progress into `hazirlik` and an optional SHA-256 check.
#include <chrono>
#include <string_view>

#include "core/hata.hpp"
#include "server/hazirlik.hpp"

inline constexpr std::chrono::milliseconds indirmeSuresi = std::chrono::minutes(30);

// Fetches `adres` (redirects followed) into `hedef`. `sha`: expected SHA-256 in hex, any case;
// empty for no check. `ad` labels progress and errors; progress runs from `bas` to `son` percent
// while the server announced a length, seen by `izleyici`. `sure` bounds the whole call, body
// included.
HataVar indir(std::string_view adres, std::string_view hedef, std::string_view sha, std::string_view ad, int bas,
              int son, std::chrono::milliseconds sure = indirmeSuresi, const HazirlikIzleyici& izleyici = {});
