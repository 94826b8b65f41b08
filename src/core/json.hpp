#pragma once
// Every JSON read and write goes through nlohmann/json; parse failures never escape as exceptions.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

using json = nlohmann::json;
using siraliJson = nlohmann::ordered_json;

// Parses a JSON text; nullopt when it is not valid JSON.
std::optional<json> jsonCoz(std::string_view metin);
std::optional<siraliJson> siraliJsonCoz(std::string_view metin);
