#pragma once
// Build settings: the outside addresses the program talks to, in one place.
#include <string_view>

namespace ayar {
// Cloud products' base addresses (absolute, ending in "/").
inline constexpr std::string_view ravikBulutAdresi = "https://kasa.ravik.quorvin.com.tr/";
inline constexpr std::string_view lunetBulutAdresi = "https://posta.lunet.quorvin.com.tr/";
// The maker's API base address, without a trailing "/" ("QUORVIN_SUNUCU" overrides it).
inline constexpr std::string_view apiTabanAdresi = "https://api.quorvin.com.tr/v2";
}  // namespace ayar

namespace ayar {
// PHP for Windows: the host of the release list and the packages (HTTPS, no trailing "/").
inline constexpr std::string_view phpIndirmeSunucusu = "https://windows.php.net";
// Microsoft's download link host for the Visual C++ redistributable (HTTPS, no trailing "/").
inline constexpr std::string_view vcBaglantiSunucusu = "https://aka.ms";
}  // namespace ayar
