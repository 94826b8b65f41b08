#include "bilesen_ortak.hpp"
#include "core/ortam.hpp"

std::vector<std::pair<std::string, std::string>> phpProgramDosyalari(PhpVekili tur) {
    auto exe = dosyaOku(fiksturYolu("php_vekil_denetim"));
    EXPECT_TRUE(exe) << "php_vekil_denetim yok";
    std::vector<std::pair<std::string, std::string>> dosyalar = {{"php.exe", exe.value_or("")}};
    if (tur == PhpVekili::SqliteYok) dosyalar.push_back({"vekil_kip.txt", "sqlite-yok"});
    if (tur == PhpVekili::UyariliSqliteYok) dosyalar.push_back({"vekil_kip.txt", "uyarili"});
    return dosyalar;
}

namespace {

const std::string vcYolu = "/vs/17/release/vc_redist.x64.exe";

// %SystemRoot% and the temporary folder moved into the test's folders, the stand-in installer
// served by the Microsoft link host, and a trust decision that the test sets.
class VcTest : public BilesenTest {
public:
    GeciciKlasor sistem;
    GeciciKlasor gecici;
    std::string kayit = yolBirlestir(kok.yol(), "kurulum.kayit");
    std::string kurulum = yolBirlestir(gecici.yol(), "vc_redist.x64.exe");
    std::vector<std::string> denetlenen;

    void SetUp() override {
        BilesenTest::SetUp();
        for (const char* ad :
             {"SystemRoot", "TMP", "TEMP", "QUORVIN_VC_VEKIL_KAYIT", "QUORVIN_VC_VEKIL_KOD", "QUORVIN_VC_VEKIL_SISTEM"})
            eskiOrtam.emplace_back(ad, ortamVarsa(ad));
        ortamAyarla("SystemRoot", sistem.yol());
        ortamAyarla("TMP", gecici.yol());
        ortamAyarla("TEMP", gecici.yol());
        ortamAyarla("QUORVIN_VC_VEKIL_KAYIT", kayit);
        ortamAyarla("QUORVIN_VC_VEKIL_SISTEM", sistem.yol());
        ortamSil("QUORVIN_VC_VEKIL_KOD");
        ayari.vcImzaDenetle = [this](const std::string& yol) -> HataVar {
            denetlenen.push_back(yol);
            return std::nullopt;
        };
        auto exe = dosyaOku(fiksturYolu("vc_kurulum_vekil"));
        ASSERT_TRUE(exe);
        std::string govde = *exe;
        sunucu.rota(vcYolu, [govde](const TestIstek&, TestYanit& y) { y.gonder(200, govde); });
    }
    void TearDown() override {
        for (auto& [ad, deger] : eskiOrtam) {
            if (deger)
                ortamAyarla(ad, *deger);
            else
                ortamSil(ad);
        }
        BilesenTest::TearDown();
    }
    std::string vcDll() { return yolBirlestir(sistem.yol(), "System32", "vcruntime140.dll"); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> eskiOrtam;
};

const std::vector<Adim> vcAdimlari = {{"Visual C++ çalışma zamanı indiriliyor", 2},
                                      {"Visual C++ indiriliyor (…)", 15},
                                      {"Visual C++ kuruluyor (yönetici izni istenebilir)", 16}};

TEST_F(VcTest, CalismaZamaniVarsaHicbirSeyYapilmaz) {
    ASSERT_EQ(klasorOlustur(yolBirlestir(sistem.yol(), "System32")), std::nullopt);
    ASSERT_EQ(dosyaYaz(vcDll(), "MZ"), std::nullopt);
    EXPECT_EQ(vcRuntimeDenetle(ayari), std::nullopt);
    EXPECT_TRUE(adimListesi().empty());
    EXPECT_TRUE(sunucu.istekler().empty());
}

TEST_F(VcTest, EksikseIndirilirImzasiDenetlenirSessizKurulur) {
    EXPECT_EQ(vcRuntimeDenetle(ayari), std::nullopt);
    EXPECT_EQ(ozetAdimlar(), vcAdimlari);
    ASSERT_EQ(sunucu.istekler().size(), 1u);
    EXPECT_EQ(sunucu.istekler()[0].Yol, vcYolu);
    EXPECT_EQ(denetlenen, std::vector<std::string>{kurulum});
    EXPECT_EQ(dosyaOku(kayit).value_or(""), "/install /quiet /norestart\nkod=0\n");
    EXPECT_TRUE(varMi(kurulum));  // left in place
    // Installed now: a second check is satisfied at once.
    EXPECT_EQ(vcRuntimeDenetle(ayari), std::nullopt);
    EXPECT_EQ(sunucu.istekler().size(), 1u);
}

TEST_F(VcTest, KurulumBasarisizOlursaYoneticiIzniIstenir) {
    ortamAyarla("QUORVIN_VC_VEKIL_KOD", "1603");
    auto h = vcRuntimeDenetle(ayari);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Visual C++ çalışma zamanı kurulamadı. Yönetici izni verip tekrar deneyin.");
    EXPECT_EQ(dosyaOku(kayit).value_or(""), "/install /quiet /norestart\nkod=1603\n");
    EXPECT_FALSE(varMi(vcDll()));
}

TEST_F(VcTest, IndirilemezseIndirmeHatasiDoner) {
    sunucu.rota(vcYolu, [](const TestIstek&, TestYanit& y) { y.gonder(404, "yok"); });
    auto h = vcRuntimeDenetle(ayari);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Visual C++ indiriliyor: sunucu 404 döndürdü");
    EXPECT_TRUE(denetlenen.empty());
    EXPECT_FALSE(varMi(kayit));
}

TEST_F(VcTest, GuvenilmeyenKurulumCalistirilmazVeSilinir) {
    ayari.vcImzaDenetle = [](const std::string&) -> HataVar { return Hata("imzalayan Microsoft değil: Başka Şirket"); };
    auto h = vcRuntimeDenetle(ayari);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin,
              "Visual C++ kurulum dosyası doğrulanamadı (imzalayan Microsoft değil: Başka Şirket); dosya silindi.");
    EXPECT_FALSE(varMi(kurulum));
    EXPECT_FALSE(varMi(kayit));
    auto adimlar = ozetAdimlar();
    ASSERT_EQ(adimlar.size(), 2u);
    EXPECT_EQ(adimlar.back(), vcAdimlari[1]);
}

// The real check: an unsigned file (our stand-in) is refused before it runs.
TEST_F(VcTest, ImzasizKurulumGercekDenetimdeReddedilir) {
    ayari.vcImzaDenetle = varsayilanSunucuAyari().vcImzaDenetle;
    auto dogrudan = ayari.vcImzaDenetle(fiksturYolu("vc_kurulum_vekil"));
    ASSERT_TRUE(dogrudan);
    EXPECT_TRUE(dogrudan->metin.starts_with("geçerli bir imza yok")) << dogrudan->metin;

    auto h = vcRuntimeDenetle(ayari);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->metin.starts_with("Visual C++ kurulum dosyası doğrulanamadı (geçerli bir imza yok")) << h->metin;
    EXPECT_FALSE(varMi(kurulum));
    EXPECT_FALSE(varMi(kayit));
}

TEST_F(VcTest, TumHazirlikCalismaZamaniVePhpIndirir) {
    listeVePaketSun(paket());
    std::string denetimKaydi = yolBirlestir(kok.yol(), "denetim.kayit");
    ortamAyarla("PHP_DENETIM_KAYIT", denetimKaydi);
    bilesenHazirla(ayari);
    ortamSil("PHP_DENETIM_KAYIT");
    // The self-check runs hidden.
    EXPECT_TRUE(dosyaOku(denetimKaydi).value_or("").starts_with("gizli=1\n")) << dosyaOku(denetimKaydi).value_or("");

    auto d = hazirlik.oku();
    EXPECT_EQ(d.hataMetni, "");
    EXPECT_TRUE(d.tamam);
    // The percent falls back from 16 to 2 when PHP is then downloaded.
    std::vector<Adim> beklenen = vcAdimlari;
    for (const auto& a : std::vector<Adim>{{"PHP sürümü denetleniyor", 2},
                                           {"PHP indiriliyor (…)", 80},
                                           {"PHP açılıyor", 85},
                                           {"PHP denetleniyor", 95},
                                           {"Bileşenler hazır", 100}})
        beklenen.push_back(a);
    EXPECT_EQ(ozetAdimlar(), beklenen);
    EXPECT_EQ(dosyaOku(kayit).value_or(""), "/install /quiet /norestart\nkod=0\n");
    EXPECT_EQ(phpYolu(), yolBirlestir(veri, "php", "php.exe"));

    size_t once = adimListesi().size();
    bilesenHazirla(ayari);
    EXPECT_EQ(adimListesi().size(), once);
}

TEST_F(VcTest, PhpVarsaCalismaZamaninaBakilmaz) {
    ASSERT_EQ(klasorOlustur(yolBirlestir(program, "php")), std::nullopt);
    ASSERT_EQ(dosyaYaz(yolBirlestir(program, "php", "php.exe"), phpProgramDosyalari(PhpVekili::Calisan)[0].second),
              std::nullopt);
    EXPECT_TRUE(bilesenHazirMi());
    bilesenHazirla(ayari);
    EXPECT_TRUE(hazirlik.oku().tamam) << hazirlik.oku().hataMetni;
    // Only the self-check of the PHP found.
    EXPECT_EQ(adimListesi(), (std::vector<Adim>{{"PHP denetleniyor", 95}, {"Bileşenler hazır", 100}}));
    EXPECT_TRUE(sunucu.istekler().empty());
    EXPECT_FALSE(varMi(kayit));
}

TEST_F(VcTest, PhpYokkenHazirDegil) { EXPECT_FALSE(bilesenHazirMi()); }

}  // namespace
