#pragma once
// Unpacking ZIP archives (stored and deflate entries) into a folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"

// One central directory entry, as far as unpacking needs it.
struct ZipGirdisi {
    std::string ad;
    uint16_t yontem = 0;
    uint16_t bayraklar = 0;
    uint32_t crc = 0;
    uint64_t sikisikBoyut = 0;
    uint64_t acikBoyut = 0;
    uint64_t yerelBaslik = 0;  // offset of the local header
    bool klasor = false;
};

// Unpacks `arsiv` into `hedef` (created as needed). Every entry that is not a folder becomes a
// plain file; an entry whose path would leave `hedef` stops it with "zip içinde geçersiz yol".
HataVar zipAc(std::string_view arsiv, std::string_view hedef);

// The entries of an archive's central directory, in order.
Sonuc<std::vector<ZipGirdisi>> zipGirdileri(std::string_view arsiv);

// Where an entry lands inside `hedef`, or the path error. Both "/" and "\" in the name separate.
Sonuc<std::string> zipHedefYolu(std::string_view hedef, std::string_view girdiAdi);
