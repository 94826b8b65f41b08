// Windows: path rules with drive letters and "\", the read-only bit, system error texts.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/windows_ic.hpp"
#include "ortak/yardimci.hpp"

namespace {
DWORD ozellik(const std::string& yol) {
    auto u = utf16(yol);
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(u.c_str()));
}
}  // namespace

TEST(DosyaWindows, YolBirlestirTablosu) {
    struct {
        const char *a, *b, *beklenen;
    } tablo[] = {
        {"C:\\a", "b", "C:\\a\\b"},
        {"C:/a/", "/b", "C:\\a\\b"},
        {"C:\\a\\\\b\\", ".\\c\\.", "C:\\a\\b\\c"},
        {"C:", "f", "C:f"},  // relative to the drive's current folder
        {"C:", "\\f", "C:\\f"},
        {"C:\\", "..", "C:\\"},
        {"c:\\x", "..\\y", "c:\\y"},
        {"", "x", "x"},
        {"x", "", "x"},
        {"", "", ""},
        {"a", "b/c", "a\\b\\c"},
        {"a", "..\\..\\b", "..\\b"},
        {"\\\\sunucu\\pay", "x", "\\\\sunucu\\pay\\x"},
        {"\\\\sunucu\\pay\\", "..", "\\\\sunucu\\pay\\"},
        {"\\", "\\sunucu", "\\sunucu"},  // two plain parts never make a UNC name
        {"Z:/work/main", "tests/fixtures", "Z:\\work\\main\\tests\\fixtures"},
        {"C:\\Users\\Ayşe\\AppData\\Local", "Quorvin", "C:\\Users\\Ayşe\\AppData\\Local\\Quorvin"},
        {".", "a:b", ".\\a:b"},  // "a:" must not become a drive
    };
    for (const auto& t : tablo) EXPECT_EQ(yolBirlestir(t.a, t.b), t.beklenen) << t.a << " + " << t.b;
    EXPECT_EQ(yolBirlestir("", "AppData", "Local", "Quorvin"), "AppData\\Local\\Quorvin");
}

TEST(DosyaWindows, UstKlasorVeDosyaAdi) {
    struct {
        const char *yol, *ust, *ad;
    } tablo[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"},
        {"C:/a/b/", "C:\\a\\b", "b"},
        {"C:\\a", "C:\\", "a"},
        {"C:\\", "C:\\", "\\"},
        {"C:", "C:.", "\\"},
        {"b.txt", ".", "b.txt"},
        {"\\\\sunucu\\pay\\x", "\\\\sunucu\\pay\\", "x"},
        {"\\\\sunucu\\pay", "\\\\sunucu\\pay", "\\"},
        {"C:\\ev\\ğü\\ş.txt", "C:\\ev\\ğü", "ş.txt"},
    };
    for (const auto& t : tablo) {
        EXPECT_EQ(ustKlasor(t.yol), t.ust) << t.yol;
        EXPECT_EQ(dosyaAdi(t.yol), t.ad) << t.yol;
    }
}

TEST(DosyaWindows, YazmaBitiOlmayanKipSaltOkunur) {
    GeciciKlasor k;
    std::string d = k / "salt.txt";
    ASSERT_FALSE(dosyaYaz(d, "x", 0444));
    EXPECT_TRUE(ozellik(d) & FILE_ATTRIBUTE_READONLY);
    ASSERT_FALSE(izinVer(d, 0600));
    EXPECT_FALSE(ozellik(d) & FILE_ATTRIBUTE_READONLY);
    ASSERT_FALSE(dosyaYaz(k / "normal.txt", "x", 0600));
    EXPECT_FALSE(ozellik(k / "normal.txt") & FILE_ATTRIBUTE_READONLY);
    // Removing works on read-only entries too, as on Linux.
    ASSERT_FALSE(izinVer(d, 0400));
    EXPECT_FALSE(dosyaSil(d));
    EXPECT_FALSE(varMi(d));
    ASSERT_FALSE(klasorOlustur(k / "agac"));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(k.yol(), "agac", "salt"), "x", 0400));
    EXPECT_FALSE(agacSil(k / "agac"));
    EXPECT_FALSE(varMi(k / "agac"));
}

TEST(DosyaWindows, HataMetniTurkceYaDaSistemMetni) {
    GeciciKlasor k;
    std::string yok = k / "olmayan.txt";
    auto v = dosyaOku(yok);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().metin, "dosya açılamadı: " + yok + ": böyle bir dosya ya da klasör yok");
    // A file held without sharing by another handle: the Turkish "in use" text.
    ASSERT_FALSE(dosyaYaz(k / "acik.txt", "x", 0600));
    auto g = windowsIc::genis(k / "acik.txt");
    HANDLE h = CreateFileW(g.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto d = dosyaOku(k / "acik.txt");
    CloseHandle(h);
    ASSERT_FALSE(d);
    EXPECT_TRUE(bitiyor(d.error().metin, ": dosya başka bir program tarafından kullanılıyor")) << d.error().metin;
    // A code the table does not know keeps the system's words, without the line end.
    std::string m = windowsIc::neden(ERROR_INVALID_FUNCTION);
    EXPECT_EQ(m.find("Windows hatası"), std::string::npos) << "FormatMessageW gave no text: " << m;
    EXPECT_FALSE(bitiyor(m, "\n")) << m;
}

TEST(DosyaWindows, ProgramYoluVeEvKlasoru) {
    wchar_t b[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, b, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(calisanProgram().value_or(""), utf8(std::u16string_view(reinterpret_cast<const char16_t*>(b), n)));
    EXPECT_EQ(evKlasoru(), ortamDegeri("USERPROFILE"));
    auto g = geciciKlasor();
    EXPECT_FALSE(bitiyor(g, "\\")) << g;
}
