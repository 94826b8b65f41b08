#pragma once
// USB HID scales (usage page 0x8D) presented as serial ports that deliver text lines.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "bridge/seri.hpp"
#include "core/hata.hpp"

// One scale found by the enumeration.
struct hidAygit {
    std::string yol;      // device path, used to open it
    std::string ad;       // description: "USB terazi" or "USB terazi — <product>"
    uint32_t girdiU = 0;  // input report length in bytes, report ID byte included
};

// Port name ("USB-TERAZI-n") to scale. Entries are added or replaced, never removed, so a name
// stays resolvable after its scale was unplugged.
std::map<std::string, hidAygit>& hidAygitlar();
std::mutex& hidKilit();

// The report source of an open scale.
class hidOkuyucu {
public:
    virtual ~hidOkuyucu() = default;
    // Waits for one input report.
    virtual Sonuc<std::vector<uint8_t>> RaporOku() = 0;
    // Closes the device; a waiting RaporOku returns with an error. Safe from any thread.
    virtual HataVar Kapat() = 0;
};

// Enumerates the scales, refreshes hidAygitlar and lists them in enumeration order.
std::vector<SeriBilgi> hidTeraziler();
// Opens the scale of a port name (enumerating once more when the name is unknown).
Sonuc<std::shared_ptr<SeriPort>> hidTeraziAc(const std::string& ad);

// One weight report as a line without its line end; empty when the report is too short.
std::string hidRaporSatir(std::span<const uint8_t> rapor);

// The line-stream port over a report source, with its reader and repeater tasks running.
std::shared_ptr<SeriPort> yeniHidTerazi(std::unique_ptr<hidOkuyucu> kaynak,
                                        std::chrono::milliseconds tekrar = std::chrono::milliseconds(400));

// What a report descriptor declares: the usage pages of its top-level collections and the
// longest input report in bytes (report ID byte included when the device numbers its reports).
struct HidTanimi {
    std::vector<uint32_t> ustSayfalar;  // as declared, all four bytes of a long page
    uint32_t girdiU = 0;
};
HidTanimi hidTanimCoz(std::span<const uint8_t> tanim);
inline constexpr uint32_t hidTeraziSayfasi = 0x8D;

// ---- the portable half of the enumeration, and the platform hooks ------------------------
// The description of a scale from its product string (empty: none).
std::string hidAciklama(std::string_view urun);
// Names the found scales 1, 2, ... in order, stores them in hidAygitlar and lists them.
// The caller holds hidKilit.
std::vector<SeriBilgi> hidTabloyaYaz(const std::vector<hidAygit>& bulunan);

// Filled by hid_windows.cpp / hid_linux.cpp: the scales present, in enumeration order, and
// the report source of one of them.
std::vector<hidAygit> hidCihazTara();
Sonuc<std::unique_ptr<hidOkuyucu>> hidCihazAc(const hidAygit& aygit);
