#include "ortak/yardimci.hpp"

std::string_view calistirilabilirEki() { return ""; }
