// Windows: the named mutex and the folders of a Windows user.
#include <gtest/gtest.h>
#include <windows.h>

#include "baslangic/calistirma.hpp"
#include "core/klasor.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"

namespace {

// One test for everything that touches the mutex Local\Quorvin-lunet: it is the session's, so
// two tests holding and probing it from parallel processes would see each other's handle.
TEST(WindowsTekOrnek, AdlandirilmisMutex) {
    // baskaOrnekVar looks at the mutex only.
    const char* eski = urunKodu;
    urunKodu = "lunet";
    EXPECT_FALSE(baskaOrnekVar());
    HANDLE m = CreateMutexW(nullptr, FALSE, L"Local\\Quorvin-lunet");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(baskaOrnekVar());
    CloseHandle(m);
    EXPECT_FALSE(baskaOrnekVar());
    urunKodu = eski;

    // A product that finds the mutex is the second instance.
    GeciciKlasor tmp;
    auto veri = tmp / "veri";
    auto ortam = urunOrtami({"QUORVIN_VERI=" + veri, "QUORVIN_TEST_MESAJ=" + tmp / "mesaj.txt"});
    m = CreateMutexW(nullptr, FALSE, L"Local\\Quorvin-lunet");
    ASSERT_NE(m, nullptr);
    auto c = urunCalistir("lunet", {}, ortam);
    EXPECT_EQ(c.cikisKodu, 0);
    EXPECT_EQ(dosyaOku(yolBirlestir(veri, "one.istek")).value_or("<yok>"), "1");
    EXPECT_TRUE(gunlukSatirlari(veri).empty());

    CloseHandle(m);
    c = urunCalistir("lunet", {}, ortam);
    size_t baslangic = 0;
    for (const auto& s : gunlukSatirlari(veri)) baslangic += s.find(" başlatıldı (") != std::string::npos;
    EXPECT_EQ(baslangic, 1u) << "a closed mutex lets the product start";
}

TEST(WindowsKlasor, VeriKokuVePhp) {
    auto eskiYerel = ortamVarsa("LOCALAPPDATA");
    auto eskiProgram = programKlasoru, eskiVeri = veriKlasoru;
    GeciciKlasor tmp;
    ortamAyarla("LOCALAPPDATA", tmp / "yerel");
    EXPECT_EQ(veriKoku(), tmp / "yerel");
    ortamAyarla("LOCALAPPDATA", "");
    EXPECT_EQ(veriKoku(), yolBirlestir(evKlasoru(), "AppData", "Local"));

    // PATH is never searched: neither folder has PHP, so PHP is not ready.
    programKlasoru = tmp / "program";
    veriKlasoru = tmp / "veri";
    EXPECT_EQ(phpProgramAdi(), "php.exe");
    EXPECT_EQ(phpYolu(), "");

    if (eskiYerel)
        ortamAyarla("LOCALAPPDATA", *eskiYerel);
    else
        ortamSil("LOCALAPPDATA");
    programKlasoru = eskiProgram;
    veriKlasoru = eskiVeri;
}

}  // namespace

TEST(WindowsIsletim, AdKayittanBirKezOkunur) {
    // Wine's registry holds a product name and a build number as Windows does.
    auto ad = isletimAdi();
    EXPECT_TRUE(ad.starts_with("Microsoft Windows")) << ad;
    EXPECT_TRUE(ad.ends_with(" x64")) << ad;
    EXPECT_EQ(isletimAdi(), ad);
}
