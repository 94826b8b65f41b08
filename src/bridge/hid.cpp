/*
 * Offers a USB HID scale as a SeriPort: binary weight reports become the text lines of a serial
 * scale. A reading task formats each report and queues the line, a second task queues the latest
 * line again at an interval, and oku hands out what is queued. Both tasks share one state object,
 * whose kapali signal ends the repeating and wakes a waiting oku. Separately, a descriptor parser
 * works out top-level usage pages and the input report length, and a table under hidKilit maps the
 * names given by a scan to the devices that opening looks up.
 */
#include "bridge/hid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "bridge/seri_ic.hpp"
#include "core/gorev.hpp"

// Returns the table without locking: hidTeraziler and hidTeraziAc hold hidKilit around their use
// of it.
std::map<std::string, hidAygit>& hidAygitlar() {
    static std::map<std::string, hidAygit> t;
    return t;
}

std::mutex& hidKilit() {
    static std::mutex m;
    return m;
}

// ---- reports ------------------------------------------------------------------------

std::string hidRaporSatir(std::span<const uint8_t> rapor) {
    uint8_t r[6];
    if (rapor.size() == 5) {
        // Devices without report IDs send the scale data report without its ID 3.
        r[0] = 3;
        std::copy(rapor.begin(), rapor.end(), r + 1);
    } else if (rapor.size() >= 6) {
        std::copy_n(rapor.begin(), 6, r);
    } else {
        // An empty text means no line; okuyucuGorevi skips it and keeps the previous weight.
        return {};
    }
    const uint8_t durum = r[1], birim = r[2];
    // The exponent is a signed byte: 0xFE is -2, not 254.
    const int us = static_cast<int8_t>(r[3]);
    const unsigned veri = r[4] | (unsigned(r[5]) << 8);

    if (durum == 1 || durum == 7 || durum == 8) return "ERR";
    if (durum == 6) return "OL";

    // Report 3, 4, 3, 0xFE, 0xD2, 0x04: the weight is 0x04D2 = 1234, times 10^-2 is 12.34, already
    // in kg, so the line is "ST,GS,+   12.340kg".
    double kg = veri * std::pow(10.0, us);
    switch (birim) {
        case 1:
            kg /= 1e6;
            break;
        case 3:
            break;
        case 11:
            kg *= 0.028349523125;
            break;
        case 12:
            kg *= 0.45359237;
            break;
        default:
            kg /= 1000;
            break;  // gram, and every unit without a factor
    }
    const char* hal = durum == 3 ? "US" : "ST";
    const char* isaret = durum == 5 ? "-" : "+";
    // Sized by a first pass: a large weight is printed in full, never cut to the field width.
    int n = std::snprintf(nullptr, 0, "%s,GS,%s%9.3fkg", hal, isaret, std::fabs(kg));
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    // The extra byte is for the terminator, which lands on the string's own closing null.
    std::snprintf(s.data(), s.size() + 1, "%s,GS,%s%9.3fkg", hal, isaret, std::fabs(kg));
    return s;
}

// ---- report descriptors ---------------------------------------------------------------

namespace {

// The global items that a push saves and a pop brings back.
struct HidGenel {
    uint32_t sayfa = 0, boy = 0, sayi = 0;
    uint8_t kimlik = 0;
};

// One pass over a descriptor, item by item.
struct TanimOkuyucu {
    HidTanimi t;
    HidGenel g;
    std::vector<HidGenel> yigin;
    // Input bits added up per report ID over the whole descriptor; ID 0 collects those that come
    // before any ID is set.
    std::map<uint8_t, uint64_t> girdiBiti;
    int derinlik = 0;
    // The first usage before a main item, and its size (a 4-byte usage carries its own page).
    bool kullanimVar = false;
    uint32_t kullanim = 0;
    size_t kullanimBoyu = 0;

    void anaOge(uint8_t etiket) {
        if (etiket == 0xA) {
            if (derinlik == 0) {
                // A 4-byte usage 0x008D0020 gives page 0x8D; a shorter one leaves the page to the
                // current global item.
                uint32_t sayfa = kullanimVar && kullanimBoyu == 4 ? kullanim >> 16 : g.sayfa;
                t.ustSayfalar.push_back(sayfa);
            }
            ++derinlik;
        } else if (etiket == 0xC) {
            // An unmatched end must not take the depth below zero, or the next top-level
            // collection would count as nested.
            if (derinlik > 0) --derinlik;
        } else if (etiket == 0x8) {
            // Each product fits in 64 bits; the sum saturates instead of wrapping.
            uint64_t& toplam = girdiBiti[g.kimlik];
            // Widened before multiplying: 65536 * 65536 would wrap to 0 in 32 bits.
            uint64_t ek = uint64_t(g.boy) * g.sayi;
            toplam = ek > UINT64_MAX - toplam ? UINT64_MAX : toplam + ek;
        }
        // Local items hold only up to the next main item, whichever its tag.
        kullanimVar = false;
    }

    void genelOge(uint8_t etiket, uint32_t v) {
        switch (etiket) {
            case 0x0:
                g.sayfa = v;
                break;
            case 0x7:
                g.boy = v;
                break;
            case 0x8:
                g.kimlik = static_cast<uint8_t>(v);
                break;
            case 0x9:
                g.sayi = v;
                break;
            case 0xA:
                yigin.push_back(g);
                break;
            case 0xB:
                // A pop without a push leaves the current globals as they are.
                if (!yigin.empty()) {
                    g = yigin.back();
                    yigin.pop_back();
                }
                break;
            default:
                break;
        }
    }

    void yerelOge(uint8_t etiket, uint32_t v, size_t boy) {
        if (etiket == 0x0 && !kullanimVar) {
            kullanimVar = true;
            kullanim = v;
            kullanimBoyu = boy;
        }
    }

    HidTanimi bitir() {
        uint64_t enUzun = 0;
        // Bits round up to whole bytes: 40 bits give 5 and a girdiU of 6, 41 bits give 6 and 7.
        for (auto& [k, bit] : girdiBiti) enUzun = std::max(enUzun, bit / 8 + (bit % 8 != 0));
        // As the system counts it: one byte for the report ID, also when the device has none.
        if (!girdiBiti.empty()) t.girdiU = static_cast<uint32_t>(std::min<uint64_t>(enUzun + 1, 4096));
        return t;
    }
};

}  // namespace

// Stops at the first item that does not fit in the data; what was read before it still counts.
HidTanimi hidTanimCoz(std::span<const uint8_t> d) {
    TanimOkuyucu o;
    size_t i = 0;
    while (i < d.size()) {
        const uint8_t b = d[i];
        if (b == 0xFE) {  // long item: size byte, tag byte, data
            if (i + 1 >= d.size()) break;
            i += 3 + d[i + 1];
            continue;
        }
        size_t boy = b & 3;
        // Size code 3 stands for four data bytes; codes 0 to 2 are the count itself.
        if (boy == 3) boy = 4;
        if (i + 1 + boy > d.size()) break;
        uint32_t v = 0;
        for (size_t k = 0; k < boy; ++k) v |= uint32_t(d[i + 1 + k]) << (8 * k);
        i += 1 + boy;
        // Example: 0x95 has one data byte, type 1 and tag 9, so genelOge stores the report count.
        const uint8_t tur = (b >> 2) & 3, etiket = b >> 4;
        if (tur == 0)  // main
            o.anaOge(etiket);
        else if (tur == 1)  // global
            o.genelOge(etiket, v);
        else if (tur == 2)  // local
            o.yerelOge(etiket, v, boy);
    }
    return o.bitir();
}

// ---- the line stream ------------------------------------------------------------------

namespace {

// Held by the port and by both tasks through shared_ptr, so it outlives whichever ends first.
// sonKilit guards son and hata.
struct teraziDurumu {
    std::unique_ptr<hidOkuyucu> kaynak;
    Kuyruk<std::vector<uint8_t>> satirlar{16};
    Sinyal kapali;
    std::mutex sonKilit;
    std::string son;
    HataVar hata;
};

std::vector<uint8_t> satirBaytlari(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back('\r');
    b.push_back('\n');
    return b;
}

void okuyucuGorevi(const std::shared_ptr<teraziDurumu>& d) {
    Hata son;
    while (true) {
        auto r = d->kaynak->RaporOku();
        if (!r) {
            son = r.error();
            break;
        }
        std::string s = hidRaporSatir(*r);
        if (s.empty()) continue;
        {
            std::lock_guard k(d->sonKilit);
            d->son = s;
        }
        d->satirlar.koy(satirBaytlari(s));  // dropped when the page does not keep up
    }
    {
        // The error is stored before the signal goes up, so an oku woken by this task finds the
        // reason.
        std::lock_guard k(d->sonKilit);
        d->hata = son;
    }
    d->kapali.kapat();
}

void tekrarGorevi(const std::shared_ptr<teraziDurumu>& d, std::chrono::milliseconds aralik) {
    Tikleyici tik(aralik);
    while (true) {
        // Index 0 is the closing signal; otherwise a tick has passed.
        if (ilkiniBekle(d->kapali, tik).hangisi == 0) break;
        std::string s;
        {
            std::lock_guard k(d->sonKilit);
            s = d->son;
        }
        // Nothing is repeated until the first readable report has come.
        if (!s.empty()) d->satirlar.koy(satirBaytlari(s));
    }
    tik.durdur();
}

class hidTerazi : public SeriPort {
public:
    hidTerazi(std::unique_ptr<hidOkuyucu> kaynak, std::chrono::milliseconds aralik)
        : d(std::make_shared<teraziDurumu>()) {
        // The source must be in place before the threads start, since the reader uses it at once.
        d->kaynak = std::move(kaynak);
        okuyucu = std::thread([d = d] { okuyucuGorevi(d); });
        tekrarlayici = std::thread([d = d, aralik] { tekrarGorevi(d, aralik); });
    }
    ~hidTerazi() override {
        kapat();
        bekle();
    }

    Sonuc<size_t> oku(std::span<uint8_t> tampon) override {
        std::vector<uint8_t> satir;
        if (auto r = ilkiniBekle(d->satirlar, d->kapali); r.hangisi == 0) satir = std::move(*r.teslim<0>());
        // Queued lines hold at least CR and LF, so an empty one means that the signal was taken
        // instead.
        if (satir.empty()) {
            std::lock_guard k(d->sonKilit);
            if (d->hata) return hataDon(*d->hata);
            return hataDon(kapaliMetni);
        }
        // Cut to the buffer: the rest of that line is lost, as a serial scale's would be.
        size_t n = std::min(satir.size(), tampon.size());
        std::copy_n(satir.begin(), n, tampon.begin());
        return n;
    }

    // Nothing is sent to the device; the full count is returned because seriYaz in the dispatcher
    // reports a shorter one as a failure.
    Sonuc<size_t> yaz(std::span<const uint8_t> baytlar) override { return baytlar.size(); }

    HataVar kapat() override {
        // The signal releases the repeating task and closing the source releases the reader;
        // joining before both would wait on tasks that have no reason to end.
        d->kapali.kapat();
        HataVar h = d->kaynak->Kapat();
        bekle();
        return h;
    }

private:
    // Both tasks end soon after the close: the source's read was cancelled, the signal is up.
    void bekle() {
        // The lock keeps two closers from joining the same thread, and a task that gets here
        // itself is skipped, as a thread cannot join itself.
        std::lock_guard k(bekleKilit);
        auto ben = std::this_thread::get_id();
        for (auto* t : {&okuyucu, &tekrarlayici})
            if (t->joinable() && t->get_id() != ben) t->join();
    }

    std::shared_ptr<teraziDurumu> d;
    std::mutex bekleKilit;
    std::thread okuyucu, tekrarlayici;
};

}  // namespace

std::shared_ptr<SeriPort> yeniHidTerazi(std::unique_ptr<hidOkuyucu> kaynak, std::chrono::milliseconds tekrar) {
    return std::make_shared<hidTerazi>(std::move(kaynak), tekrar);
}

// ---- enumeration and opening ----------------------------------------------------------

std::string hidAciklama(std::string_view urun) {
    if (urun.empty()) return "USB terazi";
    return "USB terazi — " + std::string(urun);
}

// The caller holds hidKilit. Names count from 1 in the order of this scan, so a later scan may
// give the same name to another device.
std::vector<SeriBilgi> hidTabloyaYaz(const std::vector<hidAygit>& bulunan) {
    std::vector<SeriBilgi> liste;
    int sayi = 0;
    for (const auto& a : bulunan) {
        std::string ad = "USB-TERAZI-" + std::to_string(++sayi);
        hidAygitlar()[ad] = a;
        liste.push_back({ad, a.ad});
    }
    return liste;
}

std::vector<SeriBilgi> hidTeraziler() {
    std::lock_guard k(hidKilit());
    return hidTabloyaYaz(hidCihazTara());
}

Sonuc<std::shared_ptr<SeriPort>> hidTeraziAc(const std::string& ad) {
    // Returns a copy and drops the lock on return: hidTeraziler takes the same non-recursive
    // mutex, and the device is opened without holding it.
    auto bul = [&]() -> std::optional<hidAygit> {
        std::lock_guard k(hidKilit());
        auto it = hidAygitlar().find(ad);
        if (it == hidAygitlar().end()) return std::nullopt;
        return it->second;
    };
    auto a = bul();
    if (!a) {
        // An unknown name gets one fresh scan, so a port can be opened by name before any listing.
        hidTeraziler();
        a = bul();
    }
    if (!a) return hataDon("terazi bulunamadı — USB kablosunu çıkarıp takın");
    // A full report takes six bytes: ID, status, unit, exponent and two of weight. A smaller
    // length is replaced in this copy only, not in the table.
    if (a->girdiU < 6) a->girdiU = 64;
    auto kaynak = hidCihazAc(*a);
    if (!kaynak) return hataDon(kaynak.error());
    return yeniHidTerazi(std::move(*kaynak));
}
