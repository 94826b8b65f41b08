/*
 * Converts text between UTF-8, UTF-16, base64 and hex, and compares, trims and splits it without
 * using the locale. utf8Oku is the lenient decoder under utf16 and harfKatla: it replaces broken
 * input and goes on, while utf8Gecerli applies the same rules but stops at the first error.
 * utf8Ekle is the matching encoder, used by utf8 and harfKatla. Both base64 writers share b64Yaz
 * and differ in alphabet and padding.
 */
#include "core/metin.hpp"

#include <cstdint>

namespace {

// Decodes one code point at i; invalid sequences give U+FFFD and advance by one byte.
char32_t utf8Oku(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size(). The lead byte gives the number of continuation bytes n,
    // its own payload bits and enAz, the smallest value that needs this length. E2 82 AC gives n =
    // 2 and 2, then 0x82, then 0x20AC.
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int n = 0;
    char32_t c = 0, enAz = 0;
    if ((b & 0xE0) == 0xC0)
        n = 1, c = b & 0x1F, enAz = 0x80;
    else if ((b & 0xF0) == 0xE0)
        n = 2, c = b & 0x0F, enAz = 0x800;
    else if ((b & 0xF8) == 0xF0)
        n = 3, c = b & 0x07, enAz = 0x10000;
    else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text costs one byte, so the bytes after its lead are
    // still examined on their own.
    if (i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= n; ++k) {
        auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (d & 0x3F);
    }
    // enAz rejects overlong forms: C0 80 has the right shape but decodes to 0, below 0x80.
    // Surrogates and values past the Unicode limit are refused too.
    if (c < enAz || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += n + 1;
    return c;
}

constexpr char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char b64u[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Packs three bytes into 24 bits and writes them as four 6-bit indexes into abc, which must hold
// 64 characters. "Man" is 0x4D616E and gives "TWFu".
std::string b64Yaz(std::string_view v, const char* abc, bool dolgu) {
    std::string o;
    o.reserve((v.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for texts shorter than two bytes.
    for (; i + 2 < v.size(); i += 3) {
        uint32_t n = (uint8_t(v[i]) << 16) | (uint8_t(v[i + 1]) << 8) | uint8_t(v[i + 2]);
        o += abc[n >> 18];
        o += abc[(n >> 12) & 63];
        o += abc[(n >> 6) & 63];
        o += abc[n & 63];
    }
    // A lone last byte fills two characters, the low four bits being zero: "M" gives "TQ", plus
    // "==" with padding. Two bytes fill three: "Ma" gives "TWE=".
    if (i + 1 == v.size()) {
        uint32_t n = uint8_t(v[i]) << 16;
        o += abc[n >> 18];
        o += abc[(n >> 12) & 63];
        if (dolgu) o += "==";
    } else if (i + 2 == v.size()) {
        uint32_t n = (uint8_t(v[i]) << 16) | (uint8_t(v[i + 1]) << 8);
        o += abc[n >> 18];
        o += abc[(n >> 12) & 63];
        o += abc[(n >> 6) & 63];
        if (dolgu) o += '=';
    }
    return o;
}

bool bosluk(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Simple case folding for the scripts a command line realistically holds.
char32_t katla(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0xB5) return 0x3BC;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x138) return c;  // İ has no simple folding; ĸ is lower case
        if (c == 0x17F) return 's';
        // Capitals are odd in these two ranges and even in the rest of the block: 0x141 becomes
        // 0x142, while 0x11E becomes 0x11F.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
        // Must come before the even/odd rule, which would turn 0x178 into 0x179, another capital.
        if (c == 0x178) return 0xFF;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c == 0x3C2) return 0x3C3;  // final sigma folds to sigma
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c == 0x212A) return 'k';   // KELVIN SIGN
    if (c == 0x212B) return 0xE5;  // ANGSTROM SIGN
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

}  // namespace

// The value is encoded as given, so the caller must pass a valid code point; utf8 and harfKatla
// have already put U+FFFD in place of surrogates.
void utf8Ekle(std::string& o, char32_t c) {
    if (c < 0x80) {
        o += static_cast<char>(c);
    } else if (c < 0x800) {
        o += static_cast<char>(0xC0 | (c >> 6));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        o += static_cast<char>(0xE0 | (c >> 12));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (c >> 18));
        o += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string utf16(std::string_view s) {
    std::u16string o;
    o.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t c = utf8Oku(s, i);
        if (c >= 0x10000) {
            // Beyond 0xFFFF the remaining 20 bits are split over a surrogate pair: 0x1F600 leaves
            // 0xF600, giving D83D and DE00.
            c -= 0x10000;
            o += static_cast<char16_t>(0xD800 + (c >> 10));
            o += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            o += static_cast<char16_t>(c);
        }
    }
    return o;
}

std::string utf8(std::u16string_view s) {
    std::string o;
    o.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // Reverses the split made in utf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of i skips the low half, which would otherwise be read
                // as unpaired.
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        utf8Ekle(o, c);
    }
    return o;
}

std::string base64(std::string_view veri) { return b64Yaz(veri, b64, true); }
std::string urlGuvenliBase64(std::string_view veri) { return b64Yaz(veri, b64u, false); }

std::optional<std::string> base64Coz(std::string_view m) {
    // Padding is required and white space is not skipped, so unpadded or wrapped base64 gives
    // nullopt. Empty text decodes to an empty string.
    if (m.size() % 4 != 0) return std::nullopt;
    std::string o;
    o.reserve(m.size() / 4 * 3);
    auto deger = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (size_t i = 0; i < m.size(); i += 4) {
        int a = deger(m[i]), b = deger(m[i + 1]);
        bool son = i + 4 == m.size();
        // -2 marks padding, accepted only in the last group; "=" anywhere else gets -1 like any
        // foreign character.
        int c = (son && m[i + 2] == '=') ? -2 : deger(m[i + 2]);
        int d = (son && m[i + 3] == '=') ? -2 : deger(m[i + 3]);
        // The last test refuses a group such as "TQ=x", where data follows padding.
        if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2)) return std::nullopt;
        // Padding counts as zero bits here, and the byte it stands for is not written: "TQ=="
        // gives 0x4D0000 and only "M".
        uint32_t n = (a << 18) | (b << 12) | ((c < 0 ? 0 : c) << 6) | (d < 0 ? 0 : d);
        o += static_cast<char>(n >> 16);
        if (c >= 0) o += static_cast<char>((n >> 8) & 0xFF);
        if (d >= 0) o += static_cast<char>(n & 0xFF);
    }
    return o;
}

std::string onaltilik(std::string_view veri) {
    static constexpr char h[] = "0123456789abcdef";
    std::string o;
    o.reserve(veri.size() * 2);
    // unsigned char matters: a negative char would give a negative index into h.
    for (unsigned char c : veri) {
        o += h[c >> 4];
        o += h[c & 15];
    }
    return o;
}

std::string kirp(std::string_view s) {
    // Blank text makes a and b meet, which gives an empty string.
    size_t a = 0, b = s.size();
    while (a < b && bosluk(s[a])) ++a;
    while (b > a && bosluk(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

std::string kucukHarf(std::string_view s) {
    std::string o(s);
    for (auto& c : o)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return o;
}

bool harfsizEsit(std::string_view a, std::string_view b) {
    // Only A to Z are folded, so bytes of non-ASCII letters must match exactly.
    auto kucuk = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (kucuk(a[i]) != kucuk(b[i])) return false;
    return true;
}

int onaltiDegeri(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string harfKatla(std::string_view s) {
    std::string o;
    o.reserve(s.size());
    // The length may change: KELVIN SIGN takes three bytes, its folded "k" one. Invalid bytes come
    // out as U+FFFD.
    for (size_t i = 0; i < s.size();) utf8Ekle(o, katla(utf8Oku(s, i)));
    return o;
}

// substr stops at the end of s, so a text shorter than the prefix simply compares unequal.
bool basliyor(std::string_view s, std::string_view on) { return s.substr(0, on.size()) == on; }
bool bitiyor(std::string_view s, std::string_view son) {
    // The size test comes first because the subtraction would wrap around for a shorter s.
    return s.size() >= son.size() && s.substr(s.size() - son.size()) == son;
}

std::vector<std::string> bol(std::string_view s, char ayirici) {
    std::vector<std::string> o;
    size_t a = 0;
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", a trailing separator adds an empty
    // piece, and empty text gives one.
    while (true) {
        size_t b = s.find(ayirici, a);
        o.emplace_back(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
        if (b == std::string_view::npos) break;
        a = b + 1;
    }
    return o;
}

bool utf8Gecerli(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        char32_t kod, enAz;
        if ((c & 0xE0) == 0xC0) {
            n = 1, kod = c & 0x1F, enAz = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, kod = c & 0x0F, enAz = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, kod = c & 0x07, enAz = 0x10000;
        } else {
            return false;
        }
        // The lead byte and its n continuation bytes must all fit in what is left.
        if (s.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            kod = (kod << 6) | (d & 0x3F);
        }
        if (kod < enAz || kod > 0x10FFFF || (kod >= 0xD800 && kod <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

GenisMetin::GenisMetin(std::string_view s) {
    // tampon stays unset, so ptr() gives null, since a NUL inside would end the text early for the
    // callee. Empty text still gets a buffer.
    if (s.find('\0') != std::string_view::npos) return;
    tampon = utf16(s);
}
