#pragma once
// What the portable core files ask of the platform files; not for use outside src/core.
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"

namespace sistemIc {
// Path rules: Windows takes "\" and "/" as separators and knows drive letters and UNC names.
bool windowsYollari();
// After a rename: makes the folder entry durable where the system needs that separately.
void klasoruDiskeYaz(std::string_view klasor);
// Whether two environment variable names are the same variable.
bool ortamAdiAyni(std::string_view a, std::string_view b);
}  // namespace sistemIc

namespace sistemIc {
// Makes one folder whose parent exists.
HataVar tekKlasorYap(std::string_view yol, unsigned mod);
// Names of the entries of a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> klasordekiAdlar(std::string_view klasor);
}  // namespace sistemIc
