#pragma once
// Files and folders. Paths are UTF-8 texts everywhere; platform files convert at the system call.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"
#include "core/tutamac.hpp"

// std::filesystem path from a UTF-8 text and back (mingw would otherwise use the ANSI code page).
std::filesystem::path fsYol(std::string_view utf8Yol);
std::string yolMetni(const std::filesystem::path& p);

// The platform's path join: one separator between parts, doubled separators and "." parts removed.
std::string yolBirlestir(std::string_view a, std::string_view b);
template <class... R>
std::string yolBirlestir(std::string_view a, std::string_view b, std::string_view c, const R&... r) {
    return yolBirlestir(yolBirlestir(a, b), c, r...);
}
std::string ustKlasor(std::string_view yol);
std::string dosyaAdi(std::string_view yol);

// What tells one file at a path from another. Files that change by a rename over the old one
// (the state file) get a new identity with every change, so an equal identity means the same
// contents.
struct DosyaKimligi {
    unsigned long long Aygit = 0, Dugum = 0, Boyut = 0;
    unsigned long long Degisme = 0;  // last change of the contents, in the system's steps
    // The last change lies seconds back. A file number is used again soon after its file goes,
    // and file times move in coarse steps, so two files written in a row can look alike; a
    // file written later than this one cannot share its time.
    bool Oturmus = false;
    bool operator==(const DosyaKimligi& o) const {
        return Aygit == o.Aygit && Dugum == o.Dugum && Boyut == o.Boyut && Degisme == o.Degisme;
    }
};

// kimlik, when given, receives the identity of the very file that was read.
Sonuc<std::string> dosyaOku(std::string_view yol, DosyaKimligi* kimlik = nullptr);
// None when there is no file at the path (a single look: the console asks on every call).
Sonuc<std::optional<DosyaKimligi>> dosyaKimligi(std::string_view yol);
// Created or truncated with the given permission mode (ignored on Windows but for read-only).
HataVar dosyaYaz(std::string_view yol, std::string_view veri, unsigned mod = 0600);
// Appends in one write; created with the mode when missing.
HataVar dosyaEkle(std::string_view yol, std::string_view veri, unsigned mod = 0600);
// Writes a temporary file of this write's own beside yol (or the given name), created exclusively,
// flushes it to disk, then renames it over yol.
HataVar dosyaDegistir(std::string_view yol, std::string_view veri, unsigned mod = 0600,
                      std::string_view geciciYol = {});
// Flushes an existing file's data to disk.
HataVar dosyaDiskeYaz(std::string_view yol);
// Rename that replaces an existing destination.
HataVar yenidenAdlandir(std::string_view eski, std::string_view yeni);
HataVar dosyaSil(std::string_view yol);                            // a missing file is no failure
HataVar agacSil(std::string_view yol);                             // folder with everything below it
HataVar klasorOlustur(std::string_view yol, unsigned mod = 0700);  // with missing parents
HataVar izinVer(std::string_view yol, unsigned mod);
bool varMi(std::string_view yol);  // any entry of that name
bool klasorMu(std::string_view yol);
Sonuc<unsigned long long> dosyaBoyutu(std::string_view yol);

// Shell-style name pattern with "*" and "?" (no folder separators inside the pattern).
bool desenUyar(std::string_view desen, std::string_view ad);
// Entries of a folder whose names match, as full paths sorted by name.
std::vector<std::string> desenBul(std::string_view klasor, std::string_view desen);

namespace dosyaIc {
// Closes the system handle of a YazmaDosyasi (fd on Linux, HANDLE value on Windows); per platform.
bool yazmaKapat(long long tutamac) noexcept;
}  // namespace dosyaIc

// A writable file handle for streaming (downloads).
class YazmaDosyasi {
public:
    // yeni: the file must not exist yet (created exclusively).
    static Sonuc<YazmaDosyasi> ac(std::string_view yol, unsigned mod = 0666, bool yeni = false);
    HataVar yaz(const void* veri, size_t n);
    HataVar diskeYaz();
    HataVar kapat();
    bool acik() const { return tutamac.gecerli(); }

private:
    Tutamac<long long, dosyaIc::yazmaKapat, -1LL> tutamac;
};

// A file opened for reading: at given offsets (archives, tails of logs), where reads from several
// threads at once are safe, or in order from the start (copies).
class OkumaDosyasi {
public:
    static Sonuc<OkumaDosyasi> ac(std::string_view yol);
    // The size when it was opened.
    unsigned long long boyut() const { return boyut_; }
    // Exactly n bytes at the offset; false past the end or on a read error.
    bool oku(unsigned long long konum, void* hedef, size_t n) const;
    // Up to n bytes from where the last of these reads ended; 0 at the end. Not to be mixed with
    // reads at offsets (on Windows those move the same place).
    Sonuc<size_t> oku(void* hedef, size_t n);

private:
    Tutamac<long long, dosyaIc::yazmaKapat, -1LL> tutamac;
    unsigned long long boyut_ = 0;
};

// An advisory lock on a lock file that holds across processes (flock on Linux, LockFileEx on
// Windows); released when the object goes, and by the system when the process ends.
class DosyaKilidi {
public:
    // Waits for the lock; the file is created (mode 0600) when missing. paylasimli: a shared lock
    // that excludes only exclusive holders.
    static Sonuc<DosyaKilidi> al(std::string_view yol, bool paylasimli = false);

private:
    // Closing the file releases the lock.
    Tutamac<long long, dosyaIc::yazmaKapat, -1LL> tutamac;
};

// Path of the running executable.
Sonuc<std::string> calisanProgram();
// Resolves symbolic links; error when it cannot.
Sonuc<std::string> baglantiCoz(std::string_view yol);
std::string evKlasoru();  // empty when unknown
std::string geciciKlasor();
