#pragma once
// Serial ports and USB HID scales behind one port interface.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/hata.hpp"

// An open device port: a serial port or a HID scale presented as one.
class SeriPort {
public:
    virtual ~SeriPort() = default;
    // Waits for data and returns at least one byte, or an error (also after kapat).
    virtual Sonuc<size_t> oku(std::span<uint8_t> tampon) = 0;
    // Writes all the bytes unless the device takes none for `yazmaDurgunlugu` (or the port is
    // closed meanwhile): the count tells how far it got.
    virtual Sonuc<size_t> yaz(std::span<const uint8_t> baytlar) = 0;
    // Closes the port once; further reads end with an error. Safe from any thread.
    virtual HataVar kapat() = 0;
};

// How long a write waits for a device that takes no byte before it gives up.
inline constexpr std::chrono::milliseconds yazmaDurgunlugu{1000};

// One entry of the port list sent to the page.
struct SeriBilgi {
    std::string Ad;        // used to open the port: COM3, /dev/ttyUSB0, USB-TERAZI-1
    std::string Aciklama;  // shown under the name in the page's chooser
};

// The ports to offer: serial ports sorted, then the HID scales. The error is always empty.
Sonuc<std::vector<SeriBilgi>> seriPortlar();
// Opens a port by name with the page's line settings. A serial port's baud rate outside 1 to
// 2^32-1 fails with the number as given.
Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int64_t baud, int veri, int dur,
                                        const std::string& parite);
