#include "bridge/seri.hpp"

#include <algorithm>
#include <cstdint>

#include "bridge/hid.hpp"
#include "bridge/seri_ic.hpp"
#include "core/bicim.hpp"
#include "core/metin.hpp"

std::string seriAciklama(std::string_view surucuYolu) {
    std::string k = kucukHarf(surucuYolu);
    for (std::string_view s : {"usbser", "vcp", "ch34", "prolific", "silab", "ftdi"})
        if (k.find(s) != std::string::npos) return "USB-seri dönüştürücü (terazi olabilir)";
    if (k.find("serial") != std::string::npos) return "Bilgisayarın seri portu";
    return "Seri port";
}

std::string linuxSurucuMetni(std::string_view surucu) {
    // The USB serial class driver and two common converter chips, named as Windows names them.
    static constexpr std::pair<std::string_view, std::string_view> esler[] = {
        {"cdc_acm", "usbser"}, {"cp210x", "silab"}, {"pl2303", "prolific"}};
    std::string m(surucu);
    for (auto [lin, win] : esler)
        if (surucu == lin) m += "/" + std::string(win);
    return m;
}

void seriSirala(std::vector<SeriBilgi>& liste) {
    std::stable_sort(liste.begin(), liste.end(), [](const SeriBilgi& a, const SeriBilgi& b) {
        if (a.Ad.size() != b.Ad.size()) return a.Ad.size() < b.Ad.size();
        return a.Ad < b.Ad;
    });
}

bool comAdiMi(std::string_view ad) {
    if (ad.size() < 4 || ad.size() > 6) return false;
    if (kucukHarf(ad.substr(0, 3)) != "com") return false;
    return std::all_of(ad.begin() + 3, ad.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hidTeraziMi(std::string_view ad) { return basliyor(ad, "USB-TERAZI-"); }

std::string baudHatasi(int64_t baud) {
    return bicim("baud hızı %d bu sistemde kurulamaz", static_cast<long long>(baud));
}

HatAyari hatAyari(uint32_t baud, int veri, int dur, std::string_view parite) {
    HatAyari h;
    h.baud = baud;
    h.veriBiti = (veri >= 5 && veri <= 8) ? static_cast<uint8_t>(veri) : 8;
    h.parite = parite == "odd" ? Parite::Tek : parite == "even" ? Parite::Cift : Parite::Yok;
    h.ikiDurmaBiti = dur == 2;
    return h;
}

bool KullanimKapisi::gir() {
    std::lock_guard k(m);
    if (kapali) return false;
    ++kullanan;
    return true;
}

void KullanimKapisi::cik() {
    std::lock_guard k(m);
    if (--kullanan == 0) cv.notify_all();
}

bool KullanimKapisi::kapaliMi() const {
    std::lock_guard k(m);
    return kapali;
}

bool KullanimKapisi::kapat(const std::function<void()>& uyandir) {
    std::unique_lock k(m);
    if (kapali) return false;
    kapali = true;
    // A user may be just before its blocking call when it is woken; wake it again until it left.
    while (kullanan > 0) {
        k.unlock();
        if (uyandir) uyandir();
        k.lock();
        cv.wait_for(k, std::chrono::milliseconds(20), [&] { return kullanan == 0; });
    }
    return true;
}

Sonuc<std::vector<SeriBilgi>> seriPortlar() {
    auto liste = sistemSeriPortlari();
    // Scales come after the serial ports, so that a scale can be offered and found again on a
    // machine that also has serial ports.
    for (auto& t : hidTeraziler()) liste.push_back(std::move(t));
    return liste;
}

Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int64_t baud, int veri, int dur,
                                        const std::string& parite) {
    if (hidTeraziMi(ad)) return hidTeraziAc(ad);
    // Checked before the line settings take it as unsigned: the page reads its own number back.
    if (baud < 1 || baud > int64_t{UINT32_MAX}) return hataDon(baudHatasi(baud));
    return sistemSeriAc(ad, hatAyari(static_cast<uint32_t>(baud), veri, dur, parite));
}
