// The product code of this executable, fixed by the build.
#include "core/urun.hpp"

const char* urunKodu = QUORVIN_URUN_KODU;

#ifdef QUORVIN_SURUM
// Found here first, the library's default (core/surum.cpp) is then not linked in.
extern const std::string_view programSurumu = QUORVIN_SURUM;
#endif
