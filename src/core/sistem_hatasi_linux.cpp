#include <cerrno>

#include "core/sistem_hatasi.hpp"

// The system's error numbers are the C library's; a full disk also includes the quota.
std::optional<SistemHatasi> sistemHataTuru(long kod) {
    if (kod == EDQUOT) return SistemHatasi::diskDolu;
    return errnoTuru(static_cast<int>(kod));
}
