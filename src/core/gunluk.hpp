#pragma once
// The program log: one line per event, appended to a monthly file in the data folder.
#include <string_view>

#include "core/bicim.hpp"

void gunlukYaz(std::string_view satir);

template <class... A>
void gunluk(std::string_view kalip, const A&... a) {
    gunlukYaz(bicim(kalip, a...));
}
