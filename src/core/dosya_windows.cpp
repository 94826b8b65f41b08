#include <algorithm>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/sistem_ic.hpp"
#include "core/tutamac_windows.hpp"
#include "core/windows_ic.hpp"

using windowsIc::genis;
using windowsIc::sonNeden;

namespace {

std::string z(std::string_view s) { return std::string(s); }

constexpr DWORD herPaylasim = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows knows only the read-only bit of a mode: a mode without the owner's write bit.
DWORD yeniDosyaOzelligi(unsigned mod) { return (mod & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY; }

DosyaTutamaci ac(std::string_view yol, DWORD erisim, DWORD nasil, DWORD ozellik = FILE_ATTRIBUTE_NORMAL) {
    return DosyaTutamaci(CreateFileW(genis(yol).c_str(), erisim, herPaylasim, nullptr, nasil, ozellik, nullptr));
}

// Writes everything, continuing after short writes; 0 or the error code.
DWORD hepsiniYaz(HANDLE h, const char* p, size_t n) {
    while (n > 0) {
        DWORD parca = static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), yazilan = 0;
        if (!WriteFile(h, p, parca, &yazilan, nullptr)) return GetLastError();
        if (yazilan == 0) return ERROR_WRITE_FAULT;
        p += yazilan;
        n -= yazilan;
    }
    return 0;
}

HataVar yazErisimle(std::string_view yol, std::string_view veri, unsigned mod, DWORD erisim, DWORD nasil) {
    auto h = ac(yol, erisim, nasil, yeniDosyaOzelligi(mod));
    if (!h.gecerli()) return hata("dosya açılamadı: %s: %s", z(yol), sonNeden());
    if (DWORD e = hepsiniYaz(h.al(), veri.data(), veri.size()))
        return hata("dosyaya yazılamadı: %s: %s", z(yol), windowsIc::neden(e));
    return std::nullopt;
}

bool yokHatasi(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

// Removes a folder's content depth first; links and junctions are removed, never followed.
DWORD agaciSil(const std::wstring& yol) {
    DWORD oz = GetFileAttributesW(yol.c_str());
    if (oz == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        return yokHatasi(e) ? 0 : e;
    }
    if (oz & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(yol.c_str(), oz & ~FILE_ATTRIBUTE_READONLY);
    if (!(oz & FILE_ATTRIBUTE_DIRECTORY)) {
        if (DeleteFileW(yol.c_str())) return 0;
        DWORD e = GetLastError();
        return yokHatasi(e) ? 0 : e;
    }
    DWORD ilkHata = 0;
    if (!(oz & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW fd;
        AramaTutamaci f(FindFirstFileW((yol + L"\\*").c_str(), &fd));
        if (f) {
            do {
                std::wstring ad = fd.cFileName;
                if (ad == L"." || ad == L"..") continue;
                if (DWORD e = agaciSil(yol + L"\\" + ad); e && !ilkHata) ilkHata = e;
            } while (FindNextFileW(f.al(), &fd));
        }
    }
    if (RemoveDirectoryW(yol.c_str())) return 0;
    DWORD e = GetLastError();
    if (yokHatasi(e)) return 0;
    return ilkHata ? ilkHata : e;
}

}  // namespace

bool sistemIc::windowsYollari() { return true; }

// MoveFileExW with MOVEFILE_WRITE_THROUGH already returns after the rename is on the disk.
void sistemIc::klasoruDiskeYaz(std::string_view) {}

std::vector<std::string> sistemIc::klasordekiAdlar(std::string_view klasor) {
    std::vector<std::string> adlar;
    WIN32_FIND_DATAW fd;
    std::wstring desen = genis(klasor);
    if (!desen.empty() && desen.back() != L'\\' && desen.back() != L'/') desen += L'\\';
    AramaTutamaci f(FindFirstFileW((desen + L"*").c_str(), &fd));
    if (!f) return adlar;
    do {
        std::u16string_view ad(reinterpret_cast<const char16_t*>(fd.cFileName));
        if (ad != u"." && ad != u"..") adlar.push_back(utf8(ad));
    } while (FindNextFileW(f.al(), &fd));
    return adlar;
}

HataVar sistemIc::tekKlasorYap(std::string_view yol, unsigned) {
    if (!CreateDirectoryW(genis(yol).c_str(), nullptr))
        return hata("klasör oluşturulamadı: %s: %s", z(yol), sonNeden());
    return std::nullopt;
}

namespace {
// The volume and file index name the file; the write time counts in 100 ns steps.
DosyaKimligi kimlikAl(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION b;
    if (!GetFileInformationByHandle(h, &b)) return {};
    auto ikili = [](DWORD yuksek, DWORD alcak) { return (static_cast<unsigned long long>(yuksek) << 32) | alcak; };
    FILETIME s;
    GetSystemTimeAsFileTime(&s);
    auto degisme = ikili(b.ftLastWriteTime.dwHighDateTime, b.ftLastWriteTime.dwLowDateTime);
    constexpr unsigned long long ikiSaniye = 2 * 10000000ULL;  // in 100 ns steps
    return {b.dwVolumeSerialNumber, ikili(b.nFileIndexHigh, b.nFileIndexLow), ikili(b.nFileSizeHigh, b.nFileSizeLow),
            degisme, ikili(s.dwHighDateTime, s.dwLowDateTime) > degisme + ikiSaniye};
}
}  // namespace

Sonuc<std::optional<DosyaKimligi>> dosyaKimligi(std::string_view yol) {
    // Attributes only: opening shares everything, so no rename over the file is held up.
    auto h = ac(yol, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (!h.gecerli()) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return hataDon(hata("dosya bilgisi alınamadı: %s: %s", z(yol), sonNeden()));
    }
    return kimlikAl(h.al());
}

Sonuc<std::string> dosyaOku(std::string_view yol, DosyaKimligi* kimlik) {
    auto h = ac(yol, GENERIC_READ, OPEN_EXISTING);
    if (!h.gecerli()) return hataDon(hata("dosya açılamadı: %s: %s", z(yol), sonNeden()));
    if (kimlik) *kimlik = kimlikAl(h.al());
    std::string o;
    LARGE_INTEGER boy;
    if (GetFileSizeEx(h.al(), &boy) && boy.QuadPart > 0) o.reserve(static_cast<size_t>(boy.QuadPart));
    char tampon[65536];
    while (true) {
        DWORD n = 0;
        if (!ReadFile(h.al(), tampon, sizeof tampon, &n, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) break;
            return hataDon(hata("dosya okunamadı: %s: %s", z(yol), sonNeden()));
        }
        if (n == 0) break;
        o.append(tampon, n);
    }
    return o;
}

HataVar dosyaYaz(std::string_view yol, std::string_view veri, unsigned mod) {
    return yazErisimle(yol, veri, mod, GENERIC_WRITE, CREATE_ALWAYS);
}

HataVar dosyaEkle(std::string_view yol, std::string_view veri, unsigned mod) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
    auto h = ac(yol, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, yeniDosyaOzelligi(mod));
    if (!h.gecerli()) return hata("dosya açılamadı: %s: %s", z(yol), sonNeden());
    // Wine finds the end and writes in two steps, so that appends of two writers can land on the
    // same place. A lock on one byte far past any end orders the writers without blocking
    // readers (Windows locks are mandatory only on the locked range).
    OVERLAPPED kilit{};
    kilit.Offset = 0;
    kilit.OffsetHigh = 0x7FFFFFFF;
    bool kilitli = LockFileEx(h.al(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &kilit);
    DWORD e = hepsiniYaz(h.al(), veri.data(), veri.size());
    if (kilitli) UnlockFileEx(h.al(), 0, 1, 0, &kilit);
    if (e) return hata("dosyaya yazılamadı: %s: %s", z(yol), windowsIc::neden(e));
    return std::nullopt;
}

HataVar dosyaDiskeYaz(std::string_view yol) {
    auto h = ac(yol, GENERIC_WRITE, OPEN_EXISTING);
    if (!h.gecerli()) return hata("dosya açılamadı: %s: %s", z(yol), sonNeden());
    if (!FlushFileBuffers(h.al())) return hata("dosya diske yazılamadı: %s: %s", z(yol), sonNeden());
    return std::nullopt;
}

HataVar yenidenAdlandir(std::string_view eski, std::string_view yeni) {
    // A file that someone holds open, even only to read its attributes (another process reading
    // the state, a virus scanner), cannot be replaced for that moment: such a refusal is tried
    // again for a short while instead of losing the write.
    constexpr DWORD beklemeSiniri = 2000;  // ms
    const auto e = genis(eski), y = genis(yeni);
    const ULONGLONG basla = GetTickCount64();
    DWORD ara = 1;
    while (!MoveFileExW(e.c_str(), y.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD kod = GetLastError();
        const bool gecici = kod == ERROR_ACCESS_DENIED || kod == ERROR_SHARING_VIOLATION;
        if (!gecici || GetTickCount64() - basla > beklemeSiniri)
            return hata("yeniden adlandırılamadı: %s -> %s: %s", z(eski), z(yeni), windowsIc::neden(kod));
        Sleep(ara);
        ara = std::min<DWORD>(ara * 2, 50);
    }
    return std::nullopt;
}

HataVar dosyaSil(std::string_view yol) {
    auto g = genis(yol);
    if (DeleteFileW(g.c_str())) return std::nullopt;
    DWORD e = GetLastError();
    if (yokHatasi(e)) return std::nullopt;
    DWORD oz = GetFileAttributesW(g.c_str());
    if (oz != INVALID_FILE_ATTRIBUTES) {
        if (oz & FILE_ATTRIBUTE_DIRECTORY) {
            if (RemoveDirectoryW(g.c_str())) return std::nullopt;
            e = GetLastError();
        } else if (oz & FILE_ATTRIBUTE_READONLY) {
            // Windows refuses to delete a read-only file; the other platforms do not.
            SetFileAttributesW(g.c_str(), oz & ~FILE_ATTRIBUTE_READONLY);
            if (DeleteFileW(g.c_str())) return std::nullopt;
            e = GetLastError();
            SetFileAttributesW(g.c_str(), oz);
        }
    }
    return hata("dosya silinemedi: %s: %s", z(yol), windowsIc::neden(e));
}

HataVar agacSil(std::string_view yol) {
    if (yol.empty()) return std::nullopt;
    std::wstring g = genis(yol);
    while (g.size() > 1 && (g.back() == L'\\' || g.back() == L'/')) g.pop_back();
    if (DWORD e = agaciSil(g)) return hata("klasör silinemedi: %s: %s", z(yol), windowsIc::neden(e));
    return std::nullopt;
}

HataVar izinVer(std::string_view yol, unsigned mod) {
    auto g = genis(yol);
    DWORD oz = GetFileAttributesW(g.c_str());
    if (oz == INVALID_FILE_ATTRIBUTES) return hata("izin verilemedi: %s: %s", z(yol), sonNeden());
    DWORD yeni = (mod & 0200) ? (oz & ~FILE_ATTRIBUTE_READONLY) : (oz | FILE_ATTRIBUTE_READONLY);
    if (yeni != oz && !SetFileAttributesW(g.c_str(), yeni)) return hata("izin verilemedi: %s: %s", z(yol), sonNeden());
    return std::nullopt;
}

bool varMi(std::string_view yol) { return GetFileAttributesW(genis(yol).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool klasorMu(std::string_view yol) {
    DWORD oz = GetFileAttributesW(genis(yol).c_str());
    return oz != INVALID_FILE_ATTRIBUTES && (oz & FILE_ATTRIBUTE_DIRECTORY);
}

Sonuc<unsigned long long> dosyaBoyutu(std::string_view yol) {
    WIN32_FILE_ATTRIBUTE_DATA v;
    if (!GetFileAttributesExW(genis(yol).c_str(), GetFileExInfoStandard, &v))
        return hataDon(hata("dosya bilgisi alınamadı: %s: %s", z(yol), sonNeden()));
    return (static_cast<unsigned long long>(v.nFileSizeHigh) << 32) | v.nFileSizeLow;
}

namespace {
HANDLE tut(long long t) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(t)); }
}  // namespace

bool dosyaIc::yazmaKapat(long long t) noexcept { return windowsIc::nesneKapat(tut(t)); }

Sonuc<YazmaDosyasi> YazmaDosyasi::ac(std::string_view yol, unsigned mod, bool yeni) {
    auto h = ::ac(yol, GENERIC_WRITE, yeni ? CREATE_NEW : CREATE_ALWAYS, yeniDosyaOzelligi(mod));
    if (!h.gecerli()) return hataDon(hata("dosya açılamadı: %s: %s", z(yol), sonNeden()));
    YazmaDosyasi d;
    d.tutamac.sifirla(static_cast<long long>(reinterpret_cast<intptr_t>(h.birak())));
    return d;
}

Sonuc<size_t> OkumaDosyasi::oku(void* hedef, size_t n) {
    DWORD okunan = 0;
    if (!ReadFile(tut(tutamac.al()), hedef, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &okunan, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return size_t{0};
        return hataDon(hata("dosya okunamadı: %s", sonNeden()));
    }
    return static_cast<size_t>(okunan);
}

HataVar YazmaDosyasi::yaz(const void* veri, size_t n) {
    if (!acik()) return Hata("dosya açık değil");
    if (DWORD e = hepsiniYaz(tut(tutamac.al()), static_cast<const char*>(veri), n))
        return hata("dosyaya yazılamadı: %s", windowsIc::neden(e));
    return std::nullopt;
}

HataVar YazmaDosyasi::diskeYaz() {
    if (!acik()) return Hata("dosya açık değil");
    if (!FlushFileBuffers(tut(tutamac.al()))) return hata("dosya diske yazılamadı: %s", sonNeden());
    return std::nullopt;
}

HataVar YazmaDosyasi::kapat() {
    if (!tutamac.kapat()) return hata("dosya kapatılamadı: %s", sonNeden());
    return std::nullopt;
}

Sonuc<OkumaDosyasi> OkumaDosyasi::ac(std::string_view yol) {
    auto h = ::ac(yol, GENERIC_READ, OPEN_EXISTING);
    if (!h.gecerli()) return hataDon(hata("dosya açılamadı: %s: %s", z(yol), sonNeden()));
    LARGE_INTEGER boy{};
    if (!GetFileSizeEx(h.al(), &boy)) return hataDon(hata("dosya bilgisi alınamadı: %s: %s", z(yol), sonNeden()));
    OkumaDosyasi d;
    d.boyut_ = static_cast<unsigned long long>(boy.QuadPart);
    d.tutamac.sifirla(static_cast<long long>(reinterpret_cast<intptr_t>(h.birak())));
    return d;
}

bool OkumaDosyasi::oku(unsigned long long konum, void* hedef, size_t n) const {
    if (konum > boyut_ || n > boyut_ - konum) return false;
    auto p = static_cast<char*>(hedef);
    while (n > 0) {
        // The offset travels with each call, so threads sharing the handle do not disturb each other.
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(konum);
        ov.OffsetHigh = static_cast<DWORD>(konum >> 32);
        DWORD parca = static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), okunan = 0;
        if (!ReadFile(tut(tutamac.al()), p, parca, &okunan, &ov) || okunan == 0) return false;
        p += okunan;
        konum += okunan;
        n -= okunan;
    }
    return true;
}

Sonuc<DosyaKilidi> DosyaKilidi::al(std::string_view yol, bool paylasimli) {
    // Not inherited (no security attributes): a child must not keep the lock alive.
    auto h = ::ac(yol, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (!h.gecerli()) return hataDon(hata("kilit dosyası açılamadı: %s: %s", z(yol), sonNeden()));
    OVERLAPPED ov{};
    // Closing the handle releases the lock, also when the process is killed.
    if (!LockFileEx(h.al(), paylasimli ? 0 : LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov))
        return hataDon(hata("kilit alınamadı: %s: %s", z(yol), sonNeden()));
    DosyaKilidi k;
    k.tutamac.sifirla(static_cast<long long>(reinterpret_cast<intptr_t>(h.birak())));
    return k;
}

Sonuc<std::string> calisanProgram() {
    std::wstring b(MAX_PATH, L'\0');
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, b.data(), static_cast<DWORD>(b.size()));
        if (n == 0) return hataDon(hata("program yolu bulunamadı: %s", sonNeden()));
        if (n < b.size()) return windowsIc::dar(std::wstring_view(b.data(), n));
        b.resize(b.size() * 2);  // truncated: try a larger buffer
    }
}

Sonuc<std::string> baglantiCoz(std::string_view yol) {
    // Opening the entry itself (no reparse flag) follows every link on the way.
    auto h = ac(yol, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!h.gecerli()) return hataDon(hata("bağlantı çözülemedi: %s: %s", z(yol), sonNeden()));
    std::wstring b(MAX_PATH, L'\0');
    while (true) {
        DWORD n = GetFinalPathNameByHandleW(h.al(), b.data(), static_cast<DWORD>(b.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return hataDon(hata("bağlantı çözülemedi: %s: %s", z(yol), sonNeden()));
        if (n < b.size()) {
            b.resize(n);
            break;
        }
        b.resize(n + 1);
    }
    // "\\?\C:\x" -> "C:\x", "\\?\UNC\host\share" -> "\\host\share".
    if (b.rfind(L"\\\\?\\UNC\\", 0) == 0)
        b = L"\\" + b.substr(7);
    else if (b.rfind(L"\\\\?\\", 0) == 0)
        b = b.substr(4);
    return windowsIc::dar(b);
}

std::string evKlasoru() { return ortamDegeri("USERPROFILE"); }

std::string geciciKlasor() {
    wchar_t b[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 1, b);
    if (n == 0 || n > MAX_PATH + 1) return ".";
    std::wstring y(b, n);
    // "C:\Temp\" -> "C:\Temp", but "C:\" stays.
    if (y.size() > 3 && (y.back() == L'\\' || y.back() == L'/')) y.pop_back();
    return windowsIc::dar(y);
}
