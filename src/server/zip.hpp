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

// Bounds on what an archive may unpack to: a PHP package is some 30 MB packed and 120 MB
// unpacked, about 4 to 1.
struct ZipSinirlari {
    uint64_t enFazlaAcik = 1ull << 30;   // the declared sizes of all entries together
    uint64_t enFazlaOran = 100;          // unpacked to packed size of the archive ...
    uint64_t oranSerbest = 64ull << 20;  // ... checked once the unpacked total is above this
    unsigned iscSayisi = 0;              // entries unpacked at once; 0: one per core, at most 8
};

// Unpacks `arsiv` into `hedef` (created as needed), several entries at once, each straight into
// its final file. Every entry that is not a folder becomes a plain file. Before anything is
// written the archive is refused: an entry whose path would leave `hedef`, whose name is not
// UTF-8, or that Windows treats specially (a device name such as CON or COM1 with any extension,
// a name ending in a dot or a blank) gives "zip içinde geçersiz yol"; names that would land on
// one file on Windows (differing only by case), entries that share bytes, sizes past the bounds,
// encrypted entries and unknown methods give their own errors. A damaged entry stops the run:
// the entries before it in the archive stay, the failing one and those after it are removed.
HataVar zipAc(std::string_view arsiv, std::string_view hedef, const ZipSinirlari& sinirlar = {});

// The entries of an archive's central directory, in order.
Sonuc<std::vector<ZipGirdisi>> zipGirdileri(std::string_view arsiv);

// Where an entry lands inside `hedef`, or the path error. Both "/" and "\" in the name separate.
Sonuc<std::string> zipHedefYolu(std::string_view hedef, std::string_view girdiAdi);
