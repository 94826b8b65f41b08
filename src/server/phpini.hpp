#pragma once
// The php.ini that the local server and the command-line calls use.
#include <string>
#include <string_view>

#include "core/hata.hpp"

// The file's text for a PHP folder: the extensions whose libraries lie in its "ext" folder.
std::string phpIniMetni(std::string_view klasor);
// Writes klasor/php.ini (replacing it whole, mode 0644).
HataVar phpIniYaz(std::string_view klasor);
