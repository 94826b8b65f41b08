/*
 * Both parsers turn exceptions off, so malformed text comes back as a discarded value, which they
 * turn into nullopt.
 */
#include "core/json.hpp"

std::optional<json> jsonCoz(std::string_view metin) {
    auto j = json::parse(metin, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<siraliJson> siraliJsonCoz(std::string_view metin) {
    auto j = siraliJson::parse(metin, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}
