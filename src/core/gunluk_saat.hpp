#pragma once
// Test hook of the log: the clock it reads for the file name and the time stamp.
#include "core/zaman.hpp"

using GunlukSaati = SistemZamani (*)();
// Null restores the system clock.
void gunlukSaatiAyarla(GunlukSaati saat);
