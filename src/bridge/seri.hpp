#pragma once
// Serial ports and USB HID scales behind one port interface.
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
    // Waits for data and returns at least one byte, or an error (also after Close).
    virtual Sonuc<size_t> Read(std::span<uint8_t> tampon) = 0;
    virtual Sonuc<size_t> Write(std::span<const uint8_t> baytlar) = 0;
    // Closes the port once; further reads end with an error. Safe from any thread.
    virtual HataVar Close() = 0;
};

// One entry of the port list sent to the page.
struct SeriBilgi {
    std::string Ad;        // used to open the port: COM3, /dev/ttyUSB0, USB-TERAZI-1
    std::string Aciklama;  // shown under the name in the page's chooser
};

// The ports to offer: serial ports sorted, then the HID scales. The error is always empty.
Sonuc<std::vector<SeriBilgi>> seriPortlar();
// Opens a port by name with the page's line settings.
Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int baud, int veri, int dur, const std::string& parite);
