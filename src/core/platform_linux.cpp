#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/platform.hpp"

std::vector<std::string> komutSatiri() {
    // /proc/self/cmdline holds the arguments as the process got them, NUL-separated.
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string hepsi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> o;
    size_t a = 0;
    while (a < hepsi.size()) {
        size_t b = hepsi.find('\0', a);
        if (b == std::string::npos) b = hepsi.size();
        o.emplace_back(hepsi.substr(a, b - a));
        a = b + 1;
    }
    if (!o.empty()) o.erase(o.begin());
    return o;
}

void standartCiktiyaYaz(std::string_view metin) {
    while (!metin.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, metin.data(), metin.size());
        if (n <= 0) return;
        metin.remove_prefix(static_cast<size_t>(n));
    }
}
