#pragma once
// What klasor.cpp asks of klasor_linux.cpp / klasor_windows.cpp; not for use elsewhere.
#include <string>

// The last choice of phpYolu: a PHP found on PATH where the platform looks there; else empty.
std::string phpYoldaki();
