#pragma once
// URL parsing and query escaping.
#include <optional>
#include <string>
#include <string_view>

struct Url {
    std::string sema;  // lower case: "http", "https"
    std::string host;  // without brackets
    int port = 0;      // the explicit port, or the scheme's default
    bool portVar = false;
    std::string yol;       // "/..." ("/" when empty)
    std::string sorgu;     // without "?"
    std::string parca;     // without "#"
    std::string hostPort;  // host and port as written, brackets kept ("Ornek.com:8080", "[::1]:80")
};

std::optional<Url> urlCoz(std::string_view metin);
// Query component: letters, digits and "-", "_", ".", "~" stay; a blank becomes "+";
// every other byte becomes "%" and two capital hex digits.
std::string sorguKacir(std::string_view s);
// Decodes "%XX" and "+".
std::string sorguCoz(std::string_view s);
// Decodes "%XX" of a path strictly: a "%" without two hex digits is an error, "+" stays.
std::optional<std::string> yuzdeCoz(std::string_view s);
// Path segment escaping ("%20" for a blank).
std::string yolKacir(std::string_view s);

// Whether `hedef` is a web address away from the application started at `adres`: only http and
// https count; loopback hosts never do; otherwise host and port (as written, letter case ignored)
// must differ. Unparsable addresses are not external.
bool disAdresMi(std::string_view adres, std::string_view hedef);

// Whether the document at `kaynak` may use the page bridge of the window whose address is
// `adres`: only an http or https address with the scheme, host (letter case ignored) and port
// (the scheme's default counted) of the window's own address. Anything else, unparsable or
// written in a way an engine never reports (user info, escapes or blanks in the host), is not.
bool kopruKaynagiMi(std::string_view adres, std::string_view kaynak);

// What the window does with a top-level navigation of its view to `hedef`: web pages load,
// mail and telephone links go to the system, every other scheme (file:, data:, blob:,
// javascript:, about: ...) is refused.
enum class Gezinme { git, sisteme, reddet };
Gezinme ustGezinme(std::string_view hedef);
