#pragma once
// Text helpers: UTF-8/UTF-16, base64, hex, trimming, case folding.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Appends the UTF-8 of a code point.
void utf8Ekle(std::string& o, char32_t c);
// UTF-8 to UTF-16; invalid bytes and unpaired surrogates become U+FFFD.
std::u16string utf16(std::string_view s);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8(std::u16string_view s);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool utf8Gecerli(std::string_view s);

// Standard base64 with padding.
std::string base64(std::string_view veri);
std::optional<std::string> base64Coz(std::string_view metin);
// URL-safe base64 without padding.
std::string urlGuvenliBase64(std::string_view veri);

// Lower-case hexadecimal.
std::string onaltilik(std::string_view veri);
// The value of one hexadecimal digit of either case; -1 for any other character.
int onaltiDegeri(char c);

// Leading and trailing white space removed.
std::string kirp(std::string_view s);
// ASCII lower case (for keys, headers and prefixes such as "mailto:").
std::string kucukHarf(std::string_view s);
// Equal when compared in ASCII lower case (header names, schemes, tokens).
bool harfsizEsit(std::string_view a, std::string_view b);
// Unicode simple case folding of a UTF-8 text, for comparing command-line switches.
std::string harfKatla(std::string_view s);
bool basliyor(std::string_view s, std::string_view on);
bool bitiyor(std::string_view s, std::string_view son);
std::vector<std::string> bol(std::string_view s, char ayirici);

// A NUL-terminated UTF-16 buffer for a Windows call; a text holding NUL gives no buffer.
class GenisMetin {
public:
    explicit GenisMetin(std::string_view s);
    // Null when the text held a NUL character.
    const char16_t* ptr() const { return tampon ? tampon->c_str() : nullptr; }

private:
    std::optional<std::u16string> tampon;
};
inline GenisMetin w(std::string_view s) { return GenisMetin(s); }
