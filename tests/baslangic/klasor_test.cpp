// Folders and paths, in this process: the values klasorleriHazirla sets and the path helpers.
#include "core/klasor.hpp"

#include <gtest/gtest.h>

#include "baslangic/calistirma.hpp"
#include "core/ayarlar.hpp"
#include "core/dosya.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "ortak/ortam_korumasi.hpp"

namespace {

// Every test leaves the environment and the folder values as it found them.
class Klasor : public ::testing::Test {
protected:
    OrtamKorumasi koruma{"QUORVIN_PROGRAM", "QUORVIN_VERI",  "QUORVIN_SUNUCU", "QUORVIN_UYGULAMA",
                         "LOCALAPPDATA",    "XDG_DATA_HOME", "HOME",           "USERPROFILE"};
    void SetUp() override {
        for (const char* d : {"QUORVIN_PROGRAM", "QUORVIN_VERI", "QUORVIN_SUNUCU", "QUORVIN_UYGULAMA"}) ortamSil(d);
    }
    GeciciKlasor tmp;
};

TEST_F(Klasor, VarsayilanlarVeGecersizKilmalar) {
    ortamAyarla("LOCALAPPDATA", tmp / "yerel");
    ASSERT_FALSE(klasorleriHazirla());
    auto program = calisanProgram();
    ASSERT_TRUE(program);
    auto cozulen = baglantiCoz(*program);
    EXPECT_EQ(programKlasoru, ustKlasor(cozulen ? *cozulen : *program));
    EXPECT_EQ(veriKlasoru, yolBirlestir(tmp / "yerel", "Quorvin", urun().Klasor));
    EXPECT_EQ(sunucuAdresi, ayar::apiTabanAdresi);
    for (const char* alt : {"depo", "yedekler", "gunluk"}) EXPECT_TRUE(klasorMu(yolBirlestir(veriKlasoru, alt))) << alt;
    EXPECT_EQ(uygulamaKlasoru(), yolBirlestir(programKlasoru, "app"));
    EXPECT_EQ(configDosyasi(), yolBirlestir(veriKlasoru, "config.php"));
    EXPECT_EQ(depoKlasoru(), yolBirlestir(veriKlasoru, "depo"));
    EXPECT_EQ(durumDosyasi(), yolBirlestir(veriKlasoru, "durum.json"));

    // An existing tree is no failure.
    EXPECT_FALSE(klasorleriHazirla());

    ortamAyarla("QUORVIN_PROGRAM", tmp / "program");
    ortamAyarla("QUORVIN_VERI", tmp / "v1/v2");
    ortamAyarla("QUORVIN_SUNUCU", "https://api.ornek.test/v9//");
    ASSERT_FALSE(klasorleriHazirla());
    EXPECT_EQ(programKlasoru, tmp / "program");
    EXPECT_EQ(veriKlasoru, tmp / "v1/v2");
    EXPECT_EQ(sunucuAdresi, "https://api.ornek.test/v9");
    EXPECT_EQ(girdiler(tmp / "v1/v2"), (std::vector<std::string>{"depo", "gunluk", "yedekler"}));
    EXPECT_FALSE(varMi(tmp / "program")) << "the program folder is only named, never made";

    // "QUORVIN_UYGULAMA" is read at every call.
    EXPECT_EQ(uygulamaKlasoru(), yolBirlestir(tmp / "program", "app"));
    ortamAyarla("QUORVIN_UYGULAMA", tmp / "baska-uygulama");
    EXPECT_EQ(uygulamaKlasoru(), tmp / "baska-uygulama");
    ortamAyarla("QUORVIN_UYGULAMA", "");
    EXPECT_EQ(uygulamaKlasoru(), yolBirlestir(tmp / "program", "app"));
}

TEST_F(Klasor, IlkHatadaDurur) {
    // "depo" is a file: the data folder is made, the rest is not.
    ortamAyarla("QUORVIN_VERI", tmp / "veri");
    ASSERT_FALSE(klasorOlustur(tmp / "veri"));
    ASSERT_FALSE(dosyaYaz(tmp / "veri/depo", "x"));
    auto h = klasorleriHazirla();
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->mesaj().empty());
    EXPECT_FALSE(varMi(tmp / "veri/yedekler"));
    EXPECT_FALSE(varMi(tmp / "veri/gunluk"));

    // "gunluk" is a file: the two before it are made.
    ortamAyarla("QUORVIN_VERI", tmp / "veri2");
    ASSERT_FALSE(klasorOlustur(tmp / "veri2"));
    ASSERT_FALSE(dosyaYaz(tmp / "veri2/gunluk", "x"));
    EXPECT_TRUE(klasorleriHazirla());
    EXPECT_TRUE(klasorMu(tmp / "veri2/depo"));
    EXPECT_TRUE(klasorMu(tmp / "veri2/yedekler"));
}

TEST_F(Klasor, PhpOnceVeriKlasorundenSonraProgramKlasorunden) {
    programKlasoru = tmp / "program";
    veriKlasoru = tmp / "veri";
    auto veriPhp = yolBirlestir(veriKlasoru, "php", phpProgramAdi());
    auto programPhp = yolBirlestir(programKlasoru, "php", phpProgramAdi());
    ASSERT_FALSE(klasorOlustur(ustKlasor(programPhp)));
    ASSERT_FALSE(dosyaYaz(programPhp, ""));
    EXPECT_EQ(phpYolu(), programPhp);
    // Any entry of that name counts, a folder too.
    ASSERT_FALSE(klasorOlustur(veriPhp));
    EXPECT_EQ(phpYolu(), veriPhp);
}

}  // namespace
