// The version of every program that does not name its own (urun_kodu.cpp of a product does).
#include "core/urun.hpp"

extern const std::string_view programSurumu = QUORVIN_SURUM;
