// Embedded files reach the program byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "resources/gomulu.hpp"

namespace {

std::string dosyaOku(const std::string& yol) {
    std::ifstream f(yol, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::uint32_t buyukSonlu(std::string_view v, std::size_t o) {
    auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(v[o + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

TEST(GomuluKaynak, KonsolSayfasiDiskteKiyleAyni) {
    const std::string disk = dosyaOku(std::string(QUORVIN_KAYNAK_KLASORU) + "/src/resources/konsol.html");
    ASSERT_FALSE(disk.empty());
    EXPECT_EQ(konsolSayfasi(), disk);
    EXPECT_EQ(gomuluKaynak("konsol.html").data(), konsolSayfasi().data());
    // Callers may hand the page to C APIs: the data is NUL-terminated.
    EXPECT_EQ(konsolSayfasi().data()[konsolSayfasi().size()], '\0');
}

TEST(GomuluKaynak, KonsolIkonu512RgbaPng) {
    const std::string_view png = konsolIkonu();
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(buyukSonlu(png, 16), 512u);  // width
    EXPECT_EQ(buyukSonlu(png, 20), 512u);  // height
    EXPECT_EQ(png[24], 8);                 // bits per channel
    EXPECT_EQ(png[25], 6);                 // RGBA
    // A cut-off copy would lose the end marker.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(GomuluKaynak, BilinmeyenAdBos) {
    for (std::string_view ad : {"", "yok.html", "konsol", "KONSOL.HTML", "konsol.html ", "/ikon.png"}) {
        EXPECT_TRUE(gomuluKaynak(ad).empty()) << ad;
    }
}

}  // namespace
