#include "core/ortam.hpp"

#include "core/sistem_ic.hpp"

namespace {
// The name of a "K=V" entry. Windows keeps per-drive folders as "=C:=C:\x": a leading "=" belongs
// to the name.
std::string_view adi(std::string_view giris) {
    size_t esit = giris.find('=', giris.empty() ? 0 : 1);
    return giris.substr(0, esit);
}
}  // namespace

std::vector<std::string> ortamBirlestir(const std::vector<std::string>& taban, const std::vector<std::string>& ekler) {
    std::vector<std::string> o;
    o.reserve(taban.size() + ekler.size());
    auto varMi = [](const std::vector<std::string>& liste, size_t basla, std::string_view ad) {
        for (size_t i = basla; i < liste.size(); ++i)
            if (sistemIc::ortamAdiAyni(adi(liste[i]), ad)) return true;
        return false;
    };
    for (const auto& g : taban)
        if (!varMi(ekler, 0, adi(g))) o.push_back(g);
    // Within ekler the last entry of a name wins.
    for (size_t i = 0; i < ekler.size(); ++i)
        if (!varMi(ekler, i + 1, adi(ekler[i]))) o.push_back(ekler[i]);
    return o;
}
