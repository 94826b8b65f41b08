#pragma once
// What the serial and HID files of this room share: the portable rules of the port list and
// the line settings, the close gate of an open device, and the hooks each platform fills.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/seri.hpp"

// The description of a port from its driver's path or name (lowered before the test).
std::string seriAciklama(std::string_view surucuYolu);
// The text the description rule reads for a Linux driver name: converters whose Linux driver
// is named differently from their Windows driver get the Windows word added.
std::string linuxSurucuMetni(std::string_view surucu);
// By name length, then by bytes, so that COM2 comes before COM10.
void seriSirala(std::vector<SeriBilgi>& liste);
// "COM" and one to three digits, in any letter case: the only names that may reach "\\.\".
bool comAdiMi(std::string_view ad);
// Names of the HID scales of this room (case-sensitive prefix).
bool hidTeraziMi(std::string_view ad);

enum class Parite : uint8_t { Yok = 0, Tek = 1, Cift = 2 };

// The line settings a port is opened with.
struct HatAyari {
    uint32_t baud = 9600;
    uint8_t veriBiti = 8;  // 5..8
    Parite parite = Parite::Yok;
    bool ikiDurmaBiti = false;
};
// The page's values made into line settings: data bits outside 5..8 become 8, only "odd" and
// "even" (exactly so) choose a parity, and only 2 chooses two stop bits.
HatAyari hatAyari(uint32_t baud, int veri, int dur, std::string_view parite);
// The text of a baud rate the system cannot set, with the number the page gave.
std::string baudHatasi(int64_t baud);

// Lets Read, Write and Close of one device run on different threads without a call ever
// reaching a handle that Close has released (the system may hand the same value to the next
// open). Close marks the gate closed, wakes the users and waits until the last has left.
class KullanimKapisi {
public:
    // False once the gate is closed; a true result must be paired with cik().
    bool gir();
    void cik();
    bool kapaliMi() const;
    // The first call closes the gate, calls `uyandir` until no user is left and returns true;
    // later calls return false at once.
    bool kapat(const std::function<void()>& uyandir);

private:
    mutable std::mutex m;
    std::condition_variable cv;
    int kullanan = 0;
    bool kapali = false;
};

// A use of the device for the time of one scope.
class KapiGirisi {
public:
    explicit KapiGirisi(KullanimKapisi& k) : kapi(k), ici(k.gir()) {}
    ~KapiGirisi() {
        if (ici) kapi.cik();
    }
    KapiGirisi(const KapiGirisi&) = delete;
    KapiGirisi& operator=(const KapiGirisi&) = delete;
    explicit operator bool() const { return ici; }

private:
    KullanimKapisi& kapi;
    bool ici;
};

// The error of a read or write on a closed port.
inline constexpr const char* kapaliMetni = "kapalı";

// ---- filled by seri_windows.cpp / seri_linux.cpp ------------------------------------------
// The machine's serial ports, sorted.
std::vector<SeriBilgi> sistemSeriPortlari();
// Opens a serial port (not a scale name) with the line settings.
Sonuc<std::shared_ptr<SeriPort>> sistemSeriAc(const std::string& ad, const HatAyari& ayar);
