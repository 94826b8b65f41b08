// The product code of this executable, fixed by the build.
#include "core/urun.hpp"

const char* urunKodu = QUORVIN_URUN_KODU;
