// Bridges to std::filesystem paths, in a file of their own: the path conversions bring the
// standard library's locale machinery with them, and only code that needs them links them.
#include "core/dosya.hpp"

std::filesystem::path fsYol(std::string_view utf8Yol) {
    // A char8_t source is taken as UTF-8 on every platform.
    std::u8string u(reinterpret_cast<const char8_t*>(utf8Yol.data()), utf8Yol.size());
    return std::filesystem::path(u);
}

std::string yolMetni(const std::filesystem::path& p) {
    auto u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}
