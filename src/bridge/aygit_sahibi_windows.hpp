#pragma once
// The handle kinds of this room's Windows files.
#include "core/tutamac_windows.hpp"

using AygitTutamaci = DosyaTutamaci;  // a device opened by CreateFileW
using KayitAnahtari = AnahtarTutamaci;
using AygitKumesi = AygitKumesiTutamaci;
using OnIslenmisVeri = HidVerisiTutamaci;
