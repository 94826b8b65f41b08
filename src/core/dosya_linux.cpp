#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/linux_ic.hpp"
#include "core/ortam.hpp"
#include "core/sistem_ic.hpp"
#include "core/tutamac_linux.hpp"

using linuxIc::neden;

namespace {

std::string z(std::string_view s) { return std::string(s); }

int acTekrar(const std::string& yol, int bayrak, unsigned mod) {
    int fd;
    do fd = ::open(yol.c_str(), bayrak | O_CLOEXEC, static_cast<mode_t>(mod));
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything, continuing after short writes.
int hepsiniYaz(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

HataVar yazBayrakla(std::string_view yol, std::string_view veri, unsigned mod, int bayrak) {
    std::string y = z(yol);
    Fd fd(acTekrar(y, O_WRONLY | O_CREAT | bayrak, mod));
    if (fd.al() < 0) return hata("dosya açılamadı: %s: %s", y, neden(errno));
    if (int e = hepsiniYaz(fd.al(), veri.data(), veri.size())) return hata("dosyaya yazılamadı: %s: %s", y, neden(e));
    if (!fd.kapat()) return hata("dosyaya yazılamadı: %s: %s", y, neden(errno));
    return std::nullopt;
}

}  // namespace

bool sistemIc::windowsYollari() { return false; }

void sistemIc::klasoruDiskeYaz(std::string_view klasor) {
    Fd fd(acTekrar(z(klasor), O_RDONLY | O_DIRECTORY, 0));
    if (fd.al() >= 0) ::fsync(fd.al());
}

std::vector<std::string> sistemIc::klasordekiAdlar(std::string_view klasor) {
    std::vector<std::string> adlar;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(z(klasor).c_str()), ::closedir);
    if (!d) return adlar;
    while (const dirent* g = ::readdir(d.get())) {
        std::string_view ad = g->d_name;
        if (ad != "." && ad != "..") adlar.emplace_back(ad);
    }
    return adlar;
}

HataVar sistemIc::tekKlasorYap(std::string_view yol, unsigned mod) {
    std::string y = z(yol);
    if (::mkdir(y.c_str(), static_cast<mode_t>(mod)) != 0)
        return hata("klasör oluşturulamadı: %s: %s", y, neden(errno));
    return std::nullopt;
}

namespace {
DosyaKimligi kimlikYap(const struct stat& st) {
    timespec simdi{};
    ::clock_gettime(CLOCK_REALTIME, &simdi);
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                static_cast<unsigned long long>(st.st_mtim.tv_nsec),
            simdi.tv_sec - st.st_mtim.tv_sec > 2};
}
}  // namespace

Sonuc<std::optional<DosyaKimligi>> dosyaKimligi(std::string_view yol) {
    std::string y = z(yol);
    struct stat st {};
    if (::stat(y.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        return hataDon(hata("dosya bilgisi alınamadı: %s: %s", y, neden(errno)));
    }
    return kimlikYap(st);
}

Sonuc<std::string> dosyaOku(std::string_view yol, DosyaKimligi* kimlik) {
    std::string y = z(yol);
    Fd fd(acTekrar(y, O_RDONLY, 0));
    if (fd.al() < 0) return hataDon(hata("dosya açılamadı: %s: %s", y, neden(errno)));
    std::string o;
    struct stat st {};
    bool durumVar = ::fstat(fd.al(), &st) == 0;
    if (durumVar && S_ISREG(st.st_mode)) o.reserve(static_cast<size_t>(st.st_size));
    if (kimlik) *kimlik = durumVar ? kimlikYap(st) : DosyaKimligi{};
    char tampon[65536];
    while (true) {
        ssize_t n = ::read(fd.al(), tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR) continue;
            return hataDon(hata("dosya okunamadı: %s: %s", y, neden(errno)));
        }
        if (n == 0) break;
        o.append(tampon, static_cast<size_t>(n));
    }
    return o;
}

HataVar dosyaYaz(std::string_view yol, std::string_view veri, unsigned mod) {
    return yazBayrakla(yol, veri, mod, O_TRUNC);
}

HataVar dosyaEkle(std::string_view yol, std::string_view veri, unsigned mod) {
    // O_APPEND: one write lands whole at the end, also with several writers.
    return yazBayrakla(yol, veri, mod, O_APPEND);
}

HataVar dosyaDiskeYaz(std::string_view yol) {
    std::string y = z(yol);
    Fd fd(acTekrar(y, O_RDONLY, 0));
    if (fd.al() < 0) return hata("dosya açılamadı: %s: %s", y, neden(errno));
    if (::fsync(fd.al()) != 0) return hata("dosya diske yazılamadı: %s: %s", y, neden(errno));
    return std::nullopt;
}

HataVar yenidenAdlandir(std::string_view eski, std::string_view yeni) {
    std::string a = z(eski), b = z(yeni);
    if (::rename(a.c_str(), b.c_str()) != 0) return hata("yeniden adlandırılamadı: %s -> %s: %s", a, b, neden(errno));
    return std::nullopt;
}

HataVar dosyaSil(std::string_view yol) {
    std::string y = z(yol);
    if (::unlink(y.c_str()) == 0 || errno == ENOENT) return std::nullopt;
    int e = errno;
    // An empty folder goes too, as with the other platforms' remove.
    if (e == EISDIR && (::rmdir(y.c_str()) == 0 || errno == ENOENT)) return std::nullopt;
    return hata("dosya silinemedi: %s: %s", y, neden(e));
}

HataVar agacSil(std::string_view yol) {
    std::error_code ec;
    std::filesystem::remove_all(fsYol(yol), ec);  // does not follow symbolic links
    if (ec) return hata("klasör silinemedi: %s: %s", z(yol), neden(ec.value()));
    return std::nullopt;
}

HataVar izinVer(std::string_view yol, unsigned mod) {
    std::string y = z(yol);
    if (::chmod(y.c_str(), static_cast<mode_t>(mod)) != 0) return hata("izin verilemedi: %s: %s", y, neden(errno));
    return std::nullopt;
}

bool varMi(std::string_view yol) {
    struct stat st {};
    return ::lstat(z(yol).c_str(), &st) == 0;
}

bool klasorMu(std::string_view yol) {
    struct stat st {};
    return ::stat(z(yol).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Sonuc<unsigned long long> dosyaBoyutu(std::string_view yol) {
    struct stat st {};
    std::string y = z(yol);
    if (::stat(y.c_str(), &st) != 0) return hataDon(hata("dosya bilgisi alınamadı: %s: %s", y, neden(errno)));
    return static_cast<unsigned long long>(st.st_size);
}

bool dosyaIc::yazmaKapat(long long t) noexcept { return linuxIc::fdKapat(static_cast<int>(t)); }

Sonuc<YazmaDosyasi> YazmaDosyasi::ac(std::string_view yol, unsigned mod, bool yeni) {
    std::string y = z(yol);
    int fd = acTekrar(y, O_WRONLY | O_CREAT | (yeni ? O_EXCL : O_TRUNC), mod);
    if (fd < 0) return hataDon(hata("dosya açılamadı: %s: %s", y, neden(errno)));
    YazmaDosyasi d;
    d.tutamac.sifirla(fd);
    return d;
}

HataVar YazmaDosyasi::yaz(const void* veri, size_t n) {
    if (!acik()) return Hata("dosya açık değil");
    if (int e = hepsiniYaz(static_cast<int>(tutamac.al()), static_cast<const char*>(veri), n))
        return hata("dosyaya yazılamadı: %s", neden(e));
    return std::nullopt;
}

HataVar YazmaDosyasi::diskeYaz() {
    if (!acik()) return Hata("dosya açık değil");
    if (::fsync(static_cast<int>(tutamac.al())) != 0) return hata("dosya diske yazılamadı: %s", neden(errno));
    return std::nullopt;
}

HataVar YazmaDosyasi::kapat() {
    if (!tutamac.kapat()) return hata("dosya kapatılamadı: %s", neden(errno));
    return std::nullopt;
}

Sonuc<OkumaDosyasi> OkumaDosyasi::ac(std::string_view yol) {
    std::string y = z(yol);
    Fd fd(acTekrar(y, O_RDONLY, 0));
    if (fd.al() < 0) return hataDon(hata("dosya açılamadı: %s: %s", y, neden(errno)));
    struct stat st {};
    if (::fstat(fd.al(), &st) != 0) return hataDon(hata("dosya bilgisi alınamadı: %s: %s", y, neden(errno)));
    OkumaDosyasi d;
    d.boyut_ = static_cast<unsigned long long>(st.st_size);
    d.tutamac.sifirla(fd.birak());
    return d;
}

bool OkumaDosyasi::oku(unsigned long long konum, void* hedef, size_t n) const {
    if (konum > boyut_ || n > boyut_ - konum) return false;
    auto p = static_cast<char*>(hedef);
    while (n > 0) {
        ssize_t r = ::pread(static_cast<int>(tutamac.al()), p, n, static_cast<off_t>(konum));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        konum += static_cast<unsigned long long>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

Sonuc<size_t> OkumaDosyasi::oku(void* hedef, size_t n) {
    for (;;) {
        ssize_t r = ::read(static_cast<int>(tutamac.al()), hedef, n);
        if (r >= 0) return static_cast<size_t>(r);
        if (errno != EINTR) return hataDon(hata("dosya okunamadı: %s", neden(errno)));
    }
}

Sonuc<DosyaKilidi> DosyaKilidi::al(std::string_view yol, bool paylasimli) {
    std::string y = z(yol);
    // Close-on-exec: a child must not keep the lock alive past our release.
    int fd = acTekrar(y, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return hataDon(hata("kilit dosyası açılamadı: %s: %s", y, neden(errno)));
    DosyaKilidi k;
    k.tutamac.sifirla(fd);
    int r;
    do r = ::flock(fd, paylasimli ? LOCK_SH : LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) return hataDon(hata("kilit alınamadı: %s: %s", y, neden(errno)));
    return k;
}

Sonuc<std::string> calisanProgram() {
    std::string b(PATH_MAX, '\0');
    while (true) {
        ssize_t n = ::readlink("/proc/self/exe", b.data(), b.size());
        if (n < 0) return hataDon(hata("program yolu bulunamadı: %s", neden(errno)));
        if (static_cast<size_t>(n) < b.size()) {
            b.resize(static_cast<size_t>(n));
            return b;
        }
        b.resize(b.size() * 2);
    }
}

Sonuc<std::string> baglantiCoz(std::string_view yol) {
    std::string y = z(yol);
    std::unique_ptr<char, decltype(&std::free)> c(::realpath(y.c_str(), nullptr), &std::free);
    if (!c) return hataDon(hata("bağlantı çözülemedi: %s: %s", y, neden(errno)));
    return std::string(c.get());
}

std::string evKlasoru() { return ortamDegeri("HOME"); }

std::string geciciKlasor() {
    auto t = ortamDegeri("TMPDIR");
    return t.empty() ? "/tmp" : t;
}
