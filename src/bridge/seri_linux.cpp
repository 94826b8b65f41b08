// Serial ports on Linux: the tty devices of the machine, raw termios, exclusive opens.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "bridge/seri_ic.hpp"
#include "core/linux_ic.hpp"
#include "core/metin.hpp"
#include "core/tutamac_linux.hpp"

namespace {

std::string sistemHatasi(int e) { return linuxIc::neden(e); }

std::optional<std::string> gercekYol(const std::string& yol) {
    char b[PATH_MAX];
    if (!::realpath(yol.c_str(), b)) return std::nullopt;
    return std::string(b);
}

bool karakterAygiti(const std::string& yol) {
    struct stat s;
    return ::stat(yol.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

std::string dosyaAdi(std::string_view yol) {
    auto p = yol.rfind('/');
    return std::string(p == std::string_view::npos ? yol : yol.substr(p + 1));
}

std::vector<std::string> klasorIcerigi(const std::string& klasor) {
    std::vector<std::string> adlar;
    if (DIR* d = ::opendir(klasor.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') adlar.emplace_back(e->d_name);
        ::closedir(d);
    }
    return adlar;
}

std::string ilkSatir(const std::string& yol) {
    std::ifstream f(yol);
    std::string s;
    std::getline(f, s);
    return s;
}

// The driver behind a tty: the first driver above its device that is not the kernel's generic
// serial-port layer ("serial-base"), e.g. "serial" for a board's port, "ftdi_sio" for a converter.
std::string surucuAdi(const std::string& tty) {
    auto yol = gercekYol("/sys/class/tty/" + tty + "/device");
    for (int i = 0; yol && i < 6 && yol->size() > 1; ++i) {
        auto surucu = gercekYol(*yol + "/driver");
        auto altSistem = gercekYol(*yol + "/subsystem");
        if (surucu && !(altSistem && dosyaAdi(*altSistem) == "serial-base")) return dosyaAdi(*surucu);
        yol = yol->substr(0, yol->rfind('/'));
    }
    return {};
}

// A ttyS port that the kernel only reserved has no device, or a port type 0 (unknown).
bool gercekSeriPort(const std::string& tty) {
    if (::access(("/sys/class/tty/" + tty + "/device").c_str(), F_OK) != 0) return false;
    std::string tur = ilkSatir("/sys/class/tty/" + tty + "/type");
    return tur != "0";
}

struct bulunanPort {
    SeriBilgi bilgi;
    std::string gercek;  // the device it resolves to
};

std::vector<bulunanPort> portlariBul() {
    std::vector<bulunanPort> liste;
    auto ekle = [&](const std::string& yol) {
        if (!karakterAygiti(yol)) return;
        auto g = gercekYol(yol).value_or(yol);
        for (auto& p : liste)
            if (p.gercek == g) return;
        std::string tty = dosyaAdi(g);
        liste.push_back({{yol, seriAciklama(linuxSurucuMetni(surucuAdi(tty)))}, g});
    };
    for (const auto& ad : klasorIcerigi("/dev")) {
        if (basliyor(ad, "ttyUSB") || basliyor(ad, "ttyACM"))
            ekle("/dev/" + ad);
        else if (basliyor(ad, "ttyS") && gercekSeriPort(ad))
            ekle("/dev/" + ad);
    }
    // Names by id lead to the devices above; one leading elsewhere is a port too.
    for (const auto& ad : klasorIcerigi("/dev/serial/by-id"))
        if (auto g = gercekYol("/dev/serial/by-id/" + ad)) ekle(*g);
    return liste;
}

// Only a port of the list (by its path, short name or a by-id name) may be opened.
std::optional<std::string> listedekiYol(const std::string& ad) {
    auto liste = portlariBul();
    auto gercek = basliyor(ad, "/dev/serial/by-id/") ? gercekYol(ad) : std::nullopt;
    for (const auto& p : liste)
        if (p.bilgi.Ad == ad || dosyaAdi(p.bilgi.Ad) == ad || (gercek && *gercek == p.gercek)) return p.bilgi.Ad;
    return std::nullopt;
}

std::optional<speed_t> termiosHizi(uint32_t baud) {
    static constexpr std::pair<uint32_t, speed_t> hizlar[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};
    for (auto [b, s] : hizlar)
        if (b == baud) return s;
    return std::nullopt;
}

class linuxSeri : public SeriPort {
public:
    linuxSeri(Fd f, Fd u) : fd(std::move(f)), uyandirici(std::move(u)) {}
    ~linuxSeri() override { kapat(); }

    Sonuc<size_t> oku(std::span<uint8_t> tampon) override {
        KapiGirisi g(kapi);
        if (!g) return hataDon(kapaliMetni);
        while (true) {
            pollfd p[2] = {{fd.al(), POLLIN, 0}, {uyandirici.al(), POLLIN, 0}};
            int r = ::poll(p, 2, 250);
            if (r < 0) {
                if (errno == EINTR) continue;
                return hataDon(sistemHatasi(errno));
            }
            if (p[1].revents || kapi.kapaliMi()) return hataDon(kapaliMetni);
            if (p[0].revents & POLLNVAL) return hataDon(sistemHatasi(EBADF));
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fd.al(), tampon.data(), tampon.size());
            if (n > 0) return static_cast<size_t>(n);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) return hataDon(sistemHatasi(errno));
            // Ready with nothing to read: the line was hung up.
            return hataDon("aygıtın bağlantısı kesildi");
        }
    }

    Sonuc<size_t> yaz(std::span<const uint8_t> baytlar) override {
        KapiGirisi g(kapi);
        if (!g) return hataDon(kapaliMetni);
        // A slow device that keeps taking bytes is waited for; one that takes none for the
        // stall time ends the write, and the count tells how far it got.
        auto son = std::chrono::steady_clock::now() + yazmaDurgunlugu;
        size_t yazilan = 0;
        while (yazilan < baytlar.size()) {
            ssize_t n = ::write(fd.al(), baytlar.data() + yazilan, baytlar.size() - yazilan);
            if (n > 0) {
                yazilan += static_cast<size_t>(n);
                son = std::chrono::steady_clock::now() + yazmaDurgunlugu;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return hataDon(sistemHatasi(errno));
            auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
            if (kalan.count() <= 0 || kapi.kapaliMi()) break;
            pollfd p[2] = {{fd.al(), POLLOUT, 0}, {uyandirici.al(), POLLIN, 0}};
            ::poll(p, 2, static_cast<int>(kalan.count()));
        }
        return yazilan;
    }

    HataVar kapat() override {
        if (!kapi.kapat([this] { ::eventfd_write(uyandirici.al(), 1); })) return std::nullopt;
        bool tamam = fd.kapat();
        int e = errno;
        uyandirici.kapat();
        if (!tamam) return Hata(sistemHatasi(e));
        return std::nullopt;
    }

private:
    Fd fd;
    Fd uyandirici;  // wakes a waiting read or write at Close
    KullanimKapisi kapi;
};

}  // namespace

std::vector<SeriBilgi> sistemSeriPortlari() {
    std::vector<SeriBilgi> liste;
    for (auto& p : portlariBul()) liste.push_back(std::move(p.bilgi));
    seriSirala(liste);
    return liste;
}

Sonuc<std::shared_ptr<SeriPort>> sistemSeriAc(const std::string& ad, const HatAyari& ayar) {
    auto yol = listedekiYol(ad);
    if (!yol) return hataDon("geçersiz port");
    auto hiz = termiosHizi(ayar.baud);
    if (!hiz) return hataDon(baudHatasi(ayar.baud));

    Fd fd(::open(yol->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return hataDon(sistemHatasi(errno));
    // TIOCEXCL keeps other openers out but root passes it; the lock also holds against root,
    // and against a second open by this program.
    if (::flock(fd.al(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return hataDon("port kullanımda (başka bir bağlantı açık)");
        return hataDon(sistemHatasi(errno));
    }
    termios t{};
    if (::tcgetattr(fd.al(), &t) != 0) return hataDon(sistemHatasi(errno));
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    static constexpr tcflag_t boylar[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= boylar[ayar.veriBiti - 5] | CLOCAL | CREAD;
    if (ayar.parite != Parite::Yok) t.c_cflag |= PARENB;
    if (ayar.parite == Parite::Tek) t.c_cflag |= PARODD;
    if (ayar.ikiDurmaBiti) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, *hiz);
    ::cfsetospeed(&t, *hiz);
    if (::tcsetattr(fd.al(), TCSANOW, &t) != 0) return hataDon(sistemHatasi(errno));
    ::ioctl(fd.al(), TIOCEXCL);
    ::tcflush(fd.al(), TCIOFLUSH);
    int hatlar = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd.al(), TIOCMBIS, &hatlar);  // a pty has no modem lines

    Fd uyandirici(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!uyandirici) return hataDon(sistemHatasi(errno));
    return std::make_shared<linuxSeri>(std::move(fd), std::move(uyandirici));
}
