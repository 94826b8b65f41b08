#pragma once
// Helpers shared by the Linux files of src/core.
#include <cerrno>
#include <cstring>
#include <string>

namespace linuxIc {
// The system's text for an errno value.
inline std::string neden(int e) {
    char b[256];
    return strerror_r(e, b, sizeof b);  // GNU form: returns the text
}
}  // namespace linuxIc
