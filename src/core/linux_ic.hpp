#pragma once
// Helpers shared by the Linux files of src/core.
#include <dlfcn.h>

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

// Binds one function of a library opened with dlopen; false when the library lacks it.
template <class F>
bool islevBagla(void* kutuphane, F& islev, const char* ad) {
    islev = reinterpret_cast<F>(dlsym(kutuphane, ad));
    return islev != nullptr;
}
}  // namespace linuxIc
