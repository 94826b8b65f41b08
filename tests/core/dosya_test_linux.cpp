// Linux: permission modes, path rules with "/", symbolic links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "ortak/yardimci.hpp"

namespace {
unsigned kip(const std::string& yol) {
    struct stat st {};
    EXPECT_EQ(::lstat(yol.c_str(), &st), 0) << yol;
    return st.st_mode & 07777;
}

// Sets the umask for one test and restores it.
struct Umask {
    mode_t eski;
    explicit Umask(mode_t m) : eski(::umask(m)) {}
    ~Umask() { ::umask(eski); }
};
}  // namespace

TEST(DosyaLinux, YeniDosyalarVerilenKiptenOlusur) {
    Umask u(022);
    GeciciKlasor k;
    ASSERT_FALSE(dosyaYaz(k / "durum", "x"));
    EXPECT_EQ(kip(k / "durum"), 0600u);
    ASSERT_FALSE(dosyaYaz(k / "indirilen", "x", 0666));
    EXPECT_EQ(kip(k / "indirilen"), 0644u);  // the umask applies, as for every program
    ASSERT_FALSE(dosyaEkle(k / "gunluk", "x"));
    EXPECT_EQ(kip(k / "gunluk"), 0600u);
    auto d = YazmaDosyasi::ac(k / "akis", 0666);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(kip(k / "akis"), 0644u);
    ASSERT_FALSE(klasorOlustur(yolBirlestir(k.yol(), "a", "b")));
    EXPECT_EQ(kip(k / "a"), 0700u);
    EXPECT_EQ(kip(yolBirlestir(k.yol(), "a", "b")), 0700u);
    ASSERT_FALSE(klasorOlustur(k / "acik", 0755));
    EXPECT_EQ(kip(k / "acik"), 0755u);
    ASSERT_FALSE(izinVer(k / "durum", 0644));
    EXPECT_EQ(kip(k / "durum"), 0644u);
    // Writing an existing file keeps its mode.
    ASSERT_FALSE(dosyaYaz(k / "durum", "y", 0600));
    EXPECT_EQ(kip(k / "durum"), 0644u);
}

TEST(DosyaLinux, DegistirHedefeYeniKipVerir) {
    Umask u(022);
    GeciciKlasor k;
    std::string hedef = k / "durum.json";
    ASSERT_FALSE(dosyaYaz(hedef, "eski", 0644));
    ASSERT_FALSE(dosyaYaz(hedef + ".tmp", "eski gecici", 0666));  // left by a crash, wider mode
    ASSERT_FALSE(dosyaDegistir(hedef, "yeni", 0600));
    EXPECT_EQ(kip(hedef), 0600u);
    EXPECT_EQ(dosyaOku(hedef).value_or(""), "yeni");
}

TEST(DosyaLinux, HataMetniSistemNedeniniTasir) {
    auto v = dosyaOku("/olmayan-klasor/x");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().metin, "dosya açılamadı: /olmayan-klasor/x: böyle bir dosya ya da klasör yok");
    GeciciKlasor k;
    ASSERT_FALSE(klasorOlustur(k / "salt"));
    ASSERT_FALSE(izinVer(k / "salt", 0500));
    if (::geteuid() != 0) {  // root writes anyway
        auto h = dosyaYaz(yolBirlestir(k.yol(), "salt", "x"), "");
        ASSERT_TRUE(h);
        EXPECT_EQ(h->metin, "dosya açılamadı: " + (yolBirlestir(k.yol(), "salt", "x")) + ": erişim izni yok");
    }
    izinVer(k / "salt", 0700);
}

TEST(DosyaLinux, YolBirlestirTablosu) {
    struct {
        const char *a, *b, *beklenen;
    } tablo[] = {
        {"a", "b", "a/b"},
        {"a/", "/b", "a/b"},
        {"/a//b/", "./c/.", "/a/b/c"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"/", "x", "/x"},
        {"/", "", "/"},
        {".", "x", "x"},
        {"a", "../b", "b"},
        {"a/b", "../../..", ".."},
        {"/", "../x", "/x"},
        {"..", "x", "../x"},
        {"a\\b", "c", "a\\b/c"},  // a backslash is an ordinary character here
        {"/veri/Quorvin", "RAVIK", "/veri/Quorvin/RAVIK"},
        {"C:", "f", "C:/f"},
    };
    for (const auto& t : tablo) EXPECT_EQ(yolBirlestir(t.a, t.b), t.beklenen) << t.a << " + " << t.b;
    EXPECT_EQ(yolBirlestir("", "AppData", "Local", "Quorvin"), "AppData/Local/Quorvin");
    EXPECT_EQ(yolBirlestir("/ev", "", "AppData/", "/Local"), "/ev/AppData/Local");
}

TEST(DosyaLinux, UstKlasorVeDosyaAdi) {
    struct {
        const char *yol, *ust, *ad;
    } tablo[] = {
        {"/a/b", "/a", "b"},
        {"/a/b/", "/a/b", "b"},
        {"/a", "/", "a"},
        {"/", "/", "/"},
        {"a", ".", "a"},
        {"", ".", "."},
        {"a//b", "a", "b"},
        {"./a/./b.txt", "a", "b.txt"},
        {"/ev/ğü/ş.txt", "/ev/ğü", "ş.txt"},
    };
    for (const auto& t : tablo) {
        EXPECT_EQ(ustKlasor(t.yol), t.ust) << t.yol;
        EXPECT_EQ(dosyaAdi(t.yol), t.ad) << t.yol;
    }
}

TEST(DosyaLinux, BaglantilarCozulurAgacSilmeIzlemez) {
    GeciciKlasor k, disari;
    ASSERT_FALSE(dosyaYaz(disari / "degerli.txt", "kalmalı"));
    ASSERT_FALSE(klasorOlustur(k / "ic"));
    ASSERT_EQ(::symlink(disari.yol().c_str(), (yolBirlestir(k.yol(), "ic", "bag")).c_str()), 0);
    ASSERT_EQ(::symlink((disari / "degerli.txt").c_str(), (k / "dosyaBag").c_str()), 0);
    EXPECT_EQ(baglantiCoz(k / "dosyaBag").value_or(""), baglantiCoz(disari / "degerli.txt").value_or("?"));
    EXPECT_EQ(baglantiCoz(yolBirlestir(k.yol(), "ic", "bag", "degerli.txt")).value_or(""),
              baglantiCoz(disari / "degerli.txt").value_or("?"));
    // A dangling link is an entry, but nothing it points to.
    ASSERT_EQ(::symlink((k / "yok").c_str(), (k / "kopuk").c_str()), 0);
    EXPECT_TRUE(varMi(k / "kopuk"));
    EXPECT_FALSE(klasorMu(k / "kopuk"));
    EXPECT_FALSE(baglantiCoz(k / "kopuk").has_value());
    // Removing the tree removes the links, never what they point to.
    ASSERT_FALSE(agacSil(k / "ic"));
    EXPECT_FALSE(varMi(k / "ic"));
    EXPECT_EQ(dosyaOku(disari / "degerli.txt").value_or(""), "kalmalı");
    ASSERT_FALSE(dosyaSil(k / "dosyaBag"));
    EXPECT_TRUE(varMi(disari / "degerli.txt"));
}

TEST(DosyaLinux, ProgramYoluVeEvKlasoru) {
    char b[4096];
    ssize_t n = ::readlink("/proc/self/exe", b, sizeof b);
    ASSERT_GT(n, 0);
    EXPECT_EQ(calisanProgram().value_or(""), std::string(b, static_cast<size_t>(n)));
    EXPECT_EQ(evKlasoru(), ortamDegeri("HOME"));
}

TEST(DosyaLinux, BosKlasorDeSilinir) {
    GeciciKlasor k;
    ASSERT_FALSE(klasorOlustur(k / "bos"));
    EXPECT_FALSE(dosyaSil(k / "bos"));
    EXPECT_FALSE(varMi(k / "bos"));
}
