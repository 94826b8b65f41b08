#pragma once
// The console's operations: the dispatch table that every console room registers into, and the
// answer envelope {"ok", "mesaj", ...} shared by them.
#include <functional>
#include <string>
#include <string_view>

#include "core/durum.hpp"
#include "core/json.hpp"

class Sinyal;

// What one call of an operation may use besides its fields.
struct IslemBaglami {
    const Durum& durum;    // the state read once at the start of the call
    std::string_view kip;  // the console's mode: "kurulum" or "servis"
    Sinyal& hazir;         // the console's completion signal (closed by "baslat" only)
    // Whether another instance of the product runs now (baskaOrnekVar unless a test says).
    std::function<bool()> baskaOrnek = nullptr;
};

// Takes the request's fields (always a JSON object, empty when the body held none) and returns
// the answer object. Runs on the request's own task; operations may overlap.
using IslemIsleyici = std::function<json(const json& alanlar, const IslemBaglami& baglam)>;

// Adds or replaces the operation `ad` (matched exactly, case-sensitively). With girisGerekir the
// console answers "Bu işlem için servis girişi gerekli." while the service sign-in period is
// closed and never calls the handler. Thread-safe; may be called at any time, also from a static
// initializer.
void islemEkle(std::string ad, IslemIsleyici isleyici, bool girisGerekir);

// Runs one operation by name: reads the state once, applies the sign-in gate, dispatches.
// Unknown names (the empty one included) answer "Bilinmeyen işlem.".
json islemCalistir(std::string_view ad, const json& alanlar, std::string_view kip, Sinyal& hazir,
                   std::function<bool()> baskaOrnek = nullptr);

namespace konsol {
// A refusal made by the console itself: exactly {"ok": false, "mesaj": mesaj}.
json hata(std::string_view mesaj);
// Whether an answer's "ok" is the boolean true.
bool ok(const json& yanit);
// A text key of an answer; empty when missing or not a text.
std::string metin(const json& yanit, std::string_view anahtar);
}  // namespace konsol
