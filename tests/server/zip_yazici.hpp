/*
 * Writes archives piece by piece: each ekle call appends a local header and data to arsiv and
 * keeps a Girdi with the same values. bitir copies those bytes and writes the central directory
 * from the kept records, so it changes no state and entries may still be added afterwards. The two
 * structures share their values through Girdi, which is what lets a test add a record without data
 * or pass a wrong value on to the directory. Sizes and offsets are cast to 32 bits and name
 * lengths to 16, without a check.
 */
#pragma once
// A tiny ZIP writer for the tests: stored or deflated entries, folder entries, and ways to
// damage an entry.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

class ZipYazici {
public:
    struct Secenek {
        bool sikistir = true;
        bool yanlisCrc = false;     // the directory's CRC-32 differs from the content's
        bool veriyiBoz = false;     // flips bytes inside the stored data
        uint16_t yontem = 0xFFFF;   // forces a method number (0xFFFF: from sikistir)
        uint32_t dizinNitelik = 0;  // external attributes in the central directory
        uint16_t yapanSurum = 20;   // "version made by" (high byte: the host system)
    };

    void ekle(const std::string& ad, const std::string& icerik) { ekle(ad, icerik, Secenek{}); }
    void ekle(const std::string& ad, const std::string& icerik, const Secenek& s) {
        // Computed over the plain content before anything is damaged, so bytes flipped later no
        // longer match it.
        uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(icerik.data()), static_cast<uInt>(icerik.size())));
        std::string veri = s.sikistir ? sikistir(icerik) : icerik;
        // A forced number changes only the label: with method 12 the data is still deflated or
        // stored as sikistir says.
        uint16_t yontem = s.yontem != 0xFFFF ? s.yontem : (s.sikistir ? 8 : 0);
        // Flips up to 8 bytes from one third of the way in; for 300 bytes of data these are 100 to
        // 107. Empty data has nothing to flip.
        if (s.veriyiBoz && !veri.empty())
            for (size_t i = veri.size() / 3; i < veri.size() && i < veri.size() / 3 + 8; ++i)
                veri[i] = static_cast<char>(veri[i] ^ 0x5A);
        if (s.yanlisCrc) crc ^= 0x01020304;
        // arsiv.size() is read before the header is appended, so konum is the offset of this
        // entry's local header.
        Girdi g{ad,
                crc,
                static_cast<uint32_t>(veri.size()),
                static_cast<uint32_t>(icerik.size()),
                static_cast<uint32_t>(arsiv.size()),
                yontem,
                s.dizinNitelik,
                s.yapanSurum};
        yaz32(arsiv, 0x04034b50);
        yaz16(arsiv, 20);
        yaz16(arsiv, 0x0800);  // UTF-8 names
        yaz16(arsiv, yontem);
        yaz16(arsiv, 0);
        // The DOS date 1980-01-01: year 0, month 1 << 5, day 1, which gives 33. Zero would mean
        // month 0 and day 0.
        yaz16(arsiv, 0x21);
        yaz32(arsiv, crc);
        yaz32(arsiv, g.sikisik);
        yaz32(arsiv, g.acik);
        yaz16(arsiv, static_cast<uint16_t>(ad.size()));
        yaz16(arsiv, 0);
        arsiv += ad;
        arsiv += veri;
        girdiler.push_back(g);
    }
    // One more directory record, under another name, for the bytes of entry i.
    void ayniVeri(size_t i, const std::string& ad) {
        // The copy keeps offset, sizes and CRC, so both names lead to the same local header, which
        // still carries the first name. An index out of range throws.
        Girdi g = girdiler.at(i);
        g.ad = ad;
        girdiler.push_back(g);
    }
    // The caller supplies the trailing slash that marks a folder; it is not added here.
    void klasor(const std::string& ad) {
        Secenek s;
        s.sikistir = false;
        ekle(ad, "", s);
    }

    // The archive's bytes, with the central directory and its end record.
    std::string bitir(const std::string& yorum = {}) const {
        std::string z = arsiv;
        uint32_t dizinBasi = static_cast<uint32_t>(z.size());
        for (const auto& g : girdiler) {
            yaz32(z, 0x02014b50);
            yaz16(z, g.yapan);
            yaz16(z, 20);
            yaz16(z, 0x0800);
            yaz16(z, g.yontem);
            yaz16(z, 0);
            yaz16(z, 0x21);
            yaz32(z, g.crc);
            yaz32(z, g.sikisik);
            yaz32(z, g.acik);
            yaz16(z, static_cast<uint16_t>(g.ad.size()));
            yaz16(z, 0);
            yaz16(z, 0);
            yaz16(z, 0);
            yaz16(z, 0);
            yaz32(z, g.nitelik);
            // Points back to the local header, through which a reader reaches the data.
            yaz32(z, g.konum);
            z += g.ad;
        }
        uint32_t dizinBoyu = static_cast<uint32_t>(z.size()) - dizinBasi;
        yaz32(z, 0x06054b50);
        yaz16(z, 0);
        yaz16(z, 0);
        // Written twice, as the entries on this disk and the entries in total. Records from
        // ayniVeri count too.
        yaz16(z, static_cast<uint16_t>(girdiler.size()));
        yaz16(z, static_cast<uint16_t>(girdiler.size()));
        yaz32(z, dizinBoyu);
        yaz32(z, dizinBasi);
        yaz16(z, static_cast<uint16_t>(yorum.size()));
        z += yorum;
        return z;
    }

    static std::string sikistir(const std::string& icerik) {
        z_stream z{};
        // Negative window bits give raw deflate without the zlib header and trailer, as ZIP method
        // 8 requires.
        deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH completes
        // the stream. The string is then cut to total_out.
        std::string cikti(deflateBound(&z, static_cast<uLong>(icerik.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(icerik.data()));
        z.avail_in = static_cast<uInt>(icerik.size());
        z.next_out = reinterpret_cast<Bytef*>(cikti.data());
        z.avail_out = static_cast<uInt>(cikti.size());
        deflate(&z, Z_FINISH);
        cikti.resize(z.total_out);
        deflateEnd(&z);
        return cikti;
    }

private:
    // ekle fills this by position, so the order of the fields must match the initializer there.
    struct Girdi {
        std::string ad;
        uint32_t crc, sikisik, acik, konum;
        uint16_t yontem;
        uint32_t nitelik;
        uint16_t yapan;
    };
    // Low byte first, as ZIP requires: 0x0800 is written as 00 08. yaz32 builds on this, so
    // 0x04034b50 comes out as 50 4B 03 04.
    static void yaz16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void yaz32(std::string& s, uint32_t v) {
        yaz16(s, static_cast<uint16_t>(v & 0xFFFF));
        yaz16(s, static_cast<uint16_t>(v >> 16));
    }
    std::string arsiv;
    std::vector<Girdi> girdiler;
};
