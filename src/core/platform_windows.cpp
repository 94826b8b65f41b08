#include <windows.h>
#include <shellapi.h>

#include "core/metin.hpp"
#include "core/platform.hpp"

std::vector<std::string> komutSatiri() {
    std::vector<std::string> o;
    int n = 0;
    LPWSTR* v = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!v) return o;
    for (int i = 1; i < n; ++i) o.push_back(utf8(reinterpret_cast<const char16_t*>(v[i])));
    LocalFree(v);
    return o;
}

void standartCiktiyaYaz(std::string_view metin) {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    while (!metin.empty()) {
        DWORD yazilan = 0;
        if (!WriteFile(h, metin.data(), static_cast<DWORD>(metin.size()), &yazilan, nullptr) || yazilan == 0) return;
        metin.remove_prefix(yazilan);
    }
}
