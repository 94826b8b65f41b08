/*
 * Hex forms of the digest; an empty digest from bitir stays empty.
 */
#include "core/ozet.hpp"

#include "core/metin.hpp"

std::string Sha256::bitirHex() { return onaltilik(bitir()); }

std::string sha256Hex(std::string_view veri) {
    Sha256 s;
    s.ekle(veri);
    return s.bitirHex();
}
