#pragma once
// Helpers shared by the Linux files of src/core.
#include <cerrno>
#include <cstring>
#include <string>

#include "core/sistem_hatasi.hpp"

namespace linuxIc {
// The text for an errno value: Turkish for the common ones, else the system's own.
inline std::string neden(int e) {
    char b[256];
    return sistemHataAciklamasi(e, strerror_r(e, b, sizeof b));  // GNU form: returns the text
}
}  // namespace linuxIc
