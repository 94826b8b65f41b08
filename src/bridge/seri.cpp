#include "bridge/seri.hpp"

// Until the device layer lands: no ports, and every open fails.
Sonuc<std::vector<SeriBilgi>> seriPortlar() { return std::vector<SeriBilgi>{}; }

Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string&, int, int, int, const std::string&) {
    return hataDon("geçersiz port");
}
