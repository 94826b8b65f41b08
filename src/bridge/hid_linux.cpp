// HID scales on Linux: hidraw devices whose report descriptor declares the scale usage page.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "bridge/hid.hpp"
#include "bridge/seri_ic.hpp"
#include "core/linux_ic.hpp"
#include "core/metin.hpp"
#include "core/tutamac_linux.hpp"

namespace {

std::vector<uint8_t> dosyaBaytlari(const std::string& yol) {
    std::ifstream f(yol, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The product name the kernel read from the device (HID_NAME of its uevent).
std::string urunAdi(const std::string& hidraw) {
    std::ifstream f("/sys/class/hidraw/" + hidraw + "/device/uevent");
    std::string s;
    while (std::getline(f, s))
        if (basliyor(s, "HID_NAME=")) return kirp(s.substr(9));
    return {};
}

class linuxHid : public hidOkuyucu {
public:
    linuxHid(Fd f, Fd u, uint32_t n) : fd(std::move(f)), uyandirici(std::move(u)), uzunluk(n) {}
    ~linuxHid() override { Kapat(); }

    Sonuc<std::vector<uint8_t>> RaporOku() override {
        KapiGirisi g(kapi);
        if (!g) return hataDon(kapaliMetni);
        std::vector<uint8_t> b(uzunluk);
        while (true) {
            pollfd p[2] = {{fd.al(), POLLIN, 0}, {uyandirici.al(), POLLIN, 0}};
            int r = ::poll(p, 2, 250);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return hataDon(linuxIc::neden(errno));
            if (p[1].revents || kapi.kapaliMi()) return hataDon(kapaliMetni);
            if (!p[0].revents) continue;
            ssize_t n = ::read(fd.al(), b.data(), b.size());
            if (n > 0) {
                b.resize(static_cast<size_t>(n));
                return b;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) return hataDon(linuxIc::neden(errno));
            return hataDon("aygıtın bağlantısı kesildi");
        }
    }

    HataVar Kapat() override {
        if (!kapi.kapat([this] { ::eventfd_write(uyandirici.al(), 1); })) return std::nullopt;
        bool tamam = fd.kapat();
        int e = errno;
        uyandirici.kapat();
        if (!tamam) return Hata(linuxIc::neden(e));
        return std::nullopt;
    }

private:
    Fd fd;
    Fd uyandirici;
    uint32_t uzunluk;
    KullanimKapisi kapi;
};

}  // namespace

std::vector<hidAygit> hidCihazTara() {
    std::vector<std::pair<int, std::string>> adlar;
    if (DIR* d = ::opendir("/sys/class/hidraw")) {
        while (dirent* e = ::readdir(d))
            if (basliyor(e->d_name, "hidraw")) adlar.emplace_back(std::atoi(e->d_name + 6), e->d_name);
        ::closedir(d);
    }
    std::sort(adlar.begin(), adlar.end());  // by number: hidraw2 before hidraw10
    std::vector<hidAygit> bulunan;
    for (const auto& [_, ad] : adlar) {
        auto tanim = hidTanimCoz(dosyaBaytlari("/sys/class/hidraw/" + ad + "/device/report_descriptor"));
        if (std::find(tanim.ustSayfalar.begin(), tanim.ustSayfalar.end(), hidTeraziSayfasi) == tanim.ustSayfalar.end())
            continue;
        bulunan.push_back({"/dev/" + ad, hidAciklama(urunAdi(ad)), tanim.girdiU});
    }
    return bulunan;
}

Sonuc<std::unique_ptr<hidOkuyucu>> hidCihazAc(const hidAygit& a) {
    Fd fd(::open(a.yol.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return hataDon(linuxIc::neden(errno));
    Fd uyandirici(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!uyandirici) return hataDon(linuxIc::neden(errno));
    return std::make_unique<linuxHid>(std::move(fd), std::move(uyandirici), a.girdiU);
}
