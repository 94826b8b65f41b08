/*
 * Builds archives in memory with ZipYazici, writes them to temporary folders and checks what zipAc
 * leaves on disk or which error text it returns. An empty result from zipAc means success. The
 * path rule is also tested alone through zipHedefYolu, which returns either the resolved path or
 * an error. Refusals come in two kinds: bad names, clashes, limits and unknown methods must stop
 * the run before the first write, while damage found during unpacking keeps the earlier entries.
 * For that reason many archives carry a harmless entry ahead of the bad one, whose presence or
 * absence shows when the run stopped.
 */
#include "server/zip.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dosya.hpp"
#include "ortak/yardimci.hpp"
#include "zip_yazici.hpp"

namespace {

// Repeatable noise from a linear congruential generator: the same n and tohum give the same bytes,
// so expected content can be rebuilt at will. Unsigned overflow wraps, which the generator relies
// on. With tohum 1 the first x is 1103527590, or 0x41C67EA6, and the byte taken from bits 16 to 23
// is 0xC6.
std::string karisik(size_t n, unsigned tohum) {
    std::string s(n, '\0');
    unsigned x = tohum;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

class ZipTest : public ::testing::Test {
protected:
    std::string arsivYaz(const ZipYazici& z) {
        std::string yol = klasor / "arsiv.zip";
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Each call overwrites the same arsiv.zip, so a test holds one such
        // archive at a time.
        EXPECT_EQ(dosyaYaz(yol, z.bitir()), std::nullopt);
        return yol;
    }
    GeciciKlasor klasor;
    // Must stay below klasor, since members are initialized in order of declaration and this one
    // reads klasor.yol(). Neither cikti nor php.yeni exists yet, so unpacking has to create both.
    // IcerdeKalanYollarCozulur depends on the last part being php.yeni.
    std::string hedef = yolBirlestir(klasor.yol(), "cikti", "php.yeni");
};

TEST_F(ZipTest, KlasorGirdisiOlmadanIcIceDosyalarAcilir) {
    std::string metin;
    for (int i = 0; i < 20000; ++i) metin += "satır " + std::to_string(i) + "\n";
    std::string ikili = karisik(200000, 3);
    ZipYazici z;
    z.ekle("php.exe", ikili);
    z.ekle("ext/php_pdo_sqlite.dll", metin);
    ZipYazici::Secenek duz;
    duz.sikistir = false;
    // Stored without compression, and three folders deep with no folder entry for any of them.
    z.ekle("lib/derin/ic/a.txt", "düz içerik", duz);
    z.ekle("bos.txt", "");
    z.ekle("ters\\bolu.txt", "ters");
    z.klasor("bos klasor/");
    ASSERT_EQ(zipAc(arsivYaz(z), hedef), std::nullopt);

    EXPECT_EQ(dosyaOku(yolBirlestir(hedef, "php.exe")).value_or(""), ikili);
    EXPECT_EQ(dosyaOku(yolBirlestir(hedef, "ext", "php_pdo_sqlite.dll")).value_or(""), metin);
    EXPECT_EQ(dosyaOku(yolBirlestir(hedef, "lib", "derin", "ic", "a.txt")).value_or("?"), "düz içerik");
    // The fallback "?" tells a missing file from an empty one; with "" both would pass.
    EXPECT_EQ(dosyaOku(yolBirlestir(hedef, "bos.txt")).value_or("?"), "");
    // A backslash separates on every system.
    EXPECT_EQ(dosyaOku(yolBirlestir(hedef, "ters", "bolu.txt")).value_or("?"), "ters");
    EXPECT_TRUE(klasorMu(yolBirlestir(hedef, "bos klasor")));
}

TEST_F(ZipTest, VarOlanDosyaninUzerineYazilir) {
    ASSERT_EQ(klasorOlustur(hedef), std::nullopt);
    // The old file is far longer than the new content: 100000 bytes against the 5 bytes of "kısa"
    // in UTF-8. Writing over it without truncating would leave a tail of x and fail the
    // comparison.
    ASSERT_EQ(dosyaYaz(yolBirlestir(hedef, "a.txt"), std::string(100000, 'x')), std::nullopt);
    ZipYazici z;
    z.ekle("a.txt", "kısa");
    ASSERT_EQ(zipAc(arsivYaz(z), hedef), std::nullopt);
    EXPECT_EQ(dosyaOku(yolBirlestir(hedef, "a.txt")).value_or(""), "kısa");
}

TEST_F(ZipTest, KlasorNitelikliGirdiKlasorOlur) {
    ZipYazici z;
    ZipYazici::Secenek dos;
    dos.sikistir = false;
    // The names have no trailing slash, so the attributes alone mark these entries as folders. On
    // an MS-DOS host 0x10 is the directory bit.
    dos.dizinNitelik = 0x10;
    dos.yapanSurum = 20;  // MS-DOS host
    z.ekle("eski", "", dos);
    ZipYazici::Secenek unix;
    unix.sikistir = false;
    // Unix keeps the file mode in the upper 16 bits of the attributes; octal 040755 is a directory
    // with mode 755. The high byte of yapanSurum must then name host 3, giving 3 << 8 | 20 = 788.
    unix.dizinNitelik = 0040755u << 16;
    unix.yapanSurum = 3 << 8 | 20;
    z.ekle("unix", "", unix);
    ASSERT_EQ(zipAc(arsivYaz(z), hedef), std::nullopt);
    EXPECT_TRUE(klasorMu(yolBirlestir(hedef, "eski")));
    EXPECT_TRUE(klasorMu(yolBirlestir(hedef, "unix")));
}

TEST_F(ZipTest, BozukGirdiHataVerirOncekilerKalir) {
    struct Durum {
        const char* ad;
        ZipYazici::Secenek secenek;
        const char* parca;
    };
    ZipYazici::Secenek crc;
    crc.sikistir = false;
    crc.yanlisCrc = true;
    ZipYazici::Secenek veri;
    veri.veriyiBoz = true;
    ZipYazici::Secenek yontem;
    yontem.yontem = 12;
    // Damage found only while inflating leaves what an entry-by-entry run would have left,
    // however the workers took the entries; an unknown method is refused before any write.
    for (const auto& d : {Durum{"crc", crc, "CRC-32"}, Durum{"veri", veri, "zip arşivi bozuk"},
                          Durum{"yontem", yontem, "desteklenmeyen zip sıkıştırma yöntemi 12"}}) {
        SCOPED_TRACE(d.ad);
        const bool onceKalir = std::string_view(d.ad) != "yontem";
        GeciciKlasor k;
        ZipYazici z;
        for (int i = 0; i < 40; ++i) z.ekle("once" + std::to_string(i) + ".txt", karisik(20000 + i, i));
        // The damaged entry sits between 40 good ones on each side. It is 300000 bytes long, half
        // noise and half a single letter, far larger than its neighbours of about 20000 bytes.
        z.ekle("bozuk.bin", karisik(150000, 9) + std::string(150000, 'a'), d.secenek);
        for (int i = 0; i < 40; ++i) z.ekle("sonra" + std::to_string(i) + ".txt", karisik(20000 + i, i));
        std::string yol = k / "a.zip";
        ASSERT_EQ(dosyaYaz(yol, z.bitir()), std::nullopt);
        // One worker and four must leave the same files. The target is deleted before each run, so
        // that nothing from the previous one can satisfy or spoil the checks.
        for (unsigned isci : {1u, 4u}) {
            agacSil(k / "hedef");
            ZipSinirlari s;
            s.iscSayisi = isci;
            auto h = zipAc(yol, k / "hedef", s);
            ASSERT_TRUE(h);
            EXPECT_NE(h->metin.find(d.parca), std::string::npos) << h->metin;
            for (int i = 0; i < 40; ++i) {
                auto ad = std::to_string(i) + ".txt";
                // For "crc" and "veri" the 40 earlier files must remain; for "yontem" not even
                // those may exist. The later files must be absent in all three cases.
                EXPECT_EQ(varMi(yolBirlestir(k.yol(), "hedef", "once" + ad)), onceKalir) << isci << " once" << ad;
                EXPECT_FALSE(varMi(yolBirlestir(k.yol(), "hedef", "sonra" + ad))) << isci << " sonra" << ad;
            }
            EXPECT_FALSE(varMi(yolBirlestir(k.yol(), "hedef", "bozuk.bin"))) << "the partly written file is removed";
        }
    }
}

TEST_F(ZipTest, SiniriAsanVeVeriPaylasanArsivHicYazilmadanReddedilir) {
    struct Durum {
        std::string ad;
        std::function<void(ZipYazici&)> kur;
        ZipSinirlari sinir;
        std::string parca;
    };
    ZipSinirlari kucuk;
    // The limit is 1048576 bytes. Each entry of 600 << 10 = 614400 bytes fits alone, but the two
    // together make 1228800 and exceed it.
    kucuk.enFazlaAcik = 1 << 20;
    ZipSinirlari oranli;
    // 8 MiB of zeros lies above the free 1 MiB and deflates to far less than a fiftieth of its
    // size, so the ratio limit applies.
    oranli.oranSerbest = 1 << 20;
    oranli.enFazlaOran = 50;
    const Durum durumlar[] = {
        {"aynı blok",
         [](ZipYazici& z) {
             z.ekle("a.bin", karisik(4096, 1));
             // Adds 20 directory records that all point at the bytes of a.bin, so the archive
             // stays small while its claimed content grows with every record.
             for (int i = 0; i < 20; ++i) z.ayniVeri(0, "kopya" + std::to_string(i) + ".bin");
         },
         {},
         "girdiler aynı veriyi paylaşıyor"},
        {"toplam boy",
         [](ZipYazici& z) {
             z.ekle("a.bin", std::string(600 << 10, 'a'));
             z.ekle("b.bin", std::string(600 << 10, 'b'));
         },
         kucuk, "zip arşivi çok büyük"},
        {"oran", [](ZipYazici& z) { z.ekle("bomba.bin", std::string(8 << 20, '\0')); }, oranli, "olağan dışı büyüyor"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        GeciciKlasor k;
        ZipYazici z;
        d.kur(z);
        std::string yol = k / "a.zip";
        ASSERT_EQ(dosyaYaz(yol, z.bitir()), std::nullopt);
        auto h = zipAc(yol, k / "hedef", d.sinir);
        ASSERT_TRUE(h);
        EXPECT_NE(h->metin.find(d.parca), std::string::npos) << h->metin;
        EXPECT_TRUE(desenBul(k / "hedef", "*").empty()) << "nothing written";
    }
    // The same packages within their bounds unpack.
    ZipYazici z;
    // Uses the default limits. A run of one letter also compresses very well, so a high ratio at
    // this size must not be refused by itself.
    z.ekle("a.bin", std::string(600 << 10, 'a'));
    ASSERT_EQ(zipAc(arsivYaz(z), hedef), std::nullopt);
}

TEST_F(ZipTest, UtfOlmayanAdGecersizYol) {
    // In order: Latin-1 bytes, an overlong encoding of "/", an encoded surrogate, and a NUL inside
    // the name. The explicit length 3 keeps the NUL, which would otherwise end the string after
    // "a".
    for (std::string ad : {std::string("k\xf6t\xfc.txt"), std::string("a\xc0\xaf.txt"), std::string("\xed\xa0\x80"),
                           std::string("a\0b", 3)}) {
        ZipYazici z;
        z.ekle(ad, "x");
        auto h = zipAc(arsivYaz(z), hedef);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->metin, "zip içinde geçersiz yol");
    }
    ZipYazici z;
    z.ekle("çalışma/dosya.txt", "x");
    EXPECT_EQ(zipAc(arsivYaz(z), hedef), std::nullopt);
}

TEST_F(ZipTest, ZipOlmayanVeOlmayanArsivReddedilir) {
    std::string yol = klasor / "duz.zip";
    ASSERT_EQ(dosyaYaz(yol, std::string(5000, 'P')), std::nullopt);
    auto h = zipAc(yol, hedef);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "zip arşivi okunamadı: geçerli bir zip dosyası değil");

    ZipYazici z;
    z.ekle("a.txt", karisik(50000, 1));
    std::string tam = z.bitir();
    // The central directory and its end record are at the end of a ZIP, so the first half holds
    // neither of them.
    ASSERT_EQ(dosyaYaz(yol, tam.substr(0, tam.size() / 2)), std::nullopt);
    EXPECT_TRUE(zipAc(yol, hedef));

    h = zipAc(klasor / "yok.zip", hedef);
    ASSERT_TRUE(h);
    EXPECT_NE(h->metin.find("zip arşivi açılamadı"), std::string::npos);
}

TEST_F(ZipTest, YorumluArsivinSonKaydiBulunur) {
    ZipYazici z;
    z.ekle("a.txt", "a");
    std::string yol = klasor / "yorumlu.zip";
    // The comment itself starts with the end record's signature, so a search from the end of the
    // file meets this false one first. Read as a record, its comment length would be 0x7979 =
    // 31097 from the y bytes, more than the file has left, so the search must go on to the real
    // record.
    ASSERT_EQ(dosyaYaz(yol, z.bitir("PK\x05\x06" + std::string(3000, 'y'))), std::nullopt);
    ASSERT_EQ(zipAc(yol, hedef), std::nullopt);
    EXPECT_TRUE(varMi(yolBirlestir(hedef, "a.txt")));
}

// Names that would leave the target or name it: refused on every system, with nothing
// written outside it.
TEST_F(ZipTest, DisariCikanYollarReddedilir) {
    // Covers climbing out with either separator, absolute, drive and share paths, names that
    // resolve to the target itself such as "a/..", parts made of dots and spaces, and a colon,
    // which on NTFS names a stream. "a/b/../../../x" goes down two levels and up three, ending one
    // above the target.
    const std::vector<std::string> adlar = {
        "../x",
        "a/../../x",
        "/etc/x",
        "C:\\x",
        "C:x",
        "\\\\server\\share\\x",
        "..\\x",
        ".",
        "./",
        "a/..",
        "a\\..\\..\\x",
        "c:/x",
        "//server/share/x",
        "\\x",
        "a/b/../../../x",
        "a/.../x",
        "... /x",
        "dosya:akis",
    };
    for (const auto& ad : adlar) {
        SCOPED_TRACE(ad);
        // The pure rule first, so that a fault never gets as far as writing anywhere.
        auto yol = zipHedefYolu(hedef, ad);
        ASSERT_FALSE(yol) << *yol;
        EXPECT_EQ(yol.error().metin, "zip içinde geçersiz yol");

        GeciciKlasor k;
        // The target lies two levels inside k, so a path that climbs one or two levels still lands
        // in the temporary folder, where the checks for x can find it.
        std::string ic = yolBirlestir(k.yol(), "ic", "hedef");
        ZipYazici z;
        z.ekle("once.txt", "önce");
        z.ekle(ad, "kötü");
        std::string arsiv = k / "a.zip";
        ASSERT_EQ(dosyaYaz(arsiv, z.bitir()), std::nullopt);
        auto h = zipAc(arsiv, ic);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->metin, "zip içinde geçersiz yol");
        EXPECT_FALSE(varMi(yolBirlestir(ic, "once.txt"))) << "refused before anything is written";
        EXPECT_FALSE(varMi(yolBirlestir(k.yol(), "ic", "x")));
        EXPECT_FALSE(varMi(k / "x"));
    }
}

// Names that Windows turns into a device or into another name: refused on both systems, so that
// an archive unpacks the same everywhere, and before anything is written.
TEST_F(ZipTest, WindowsunOzelSaydigiAdlarReddedilir) {
    // Device names count in any letter case, in any part of the path and with an extension or a
    // space after them. The rest end a part with a dot or a space, which Windows drops, so
    // "t.txt." would become "t.txt".
    const std::vector<std::string> gecersiz = {
        "CON",    "con.txt", "ext/Nul.dll", "aux/x.txt", "PRN.tar.gz", "lib/com1",  "COM9.log",
        "lpt1.x", "LPT5",    "con .txt",    "t.txt.",    "t.txt ",     "klasor./x", "klasor /x",
    };
    for (const auto& ad : gecersiz) {
        SCOPED_TRACE(ad);
        auto yol = zipHedefYolu(hedef, ad);
        ASSERT_FALSE(yol) << *yol;
        EXPECT_EQ(yol.error().metin, "zip içinde geçersiz yol");
        // The whole archive is refused before its first entry is written.
        GeciciKlasor k;
        ZipYazici z;
        z.ekle("once.txt", "önce");
        z.ekle(ad, "aygıt");
        ASSERT_EQ(dosyaYaz(k / "a.zip", z.bitir()), std::nullopt);
        auto h = zipAc(k / "a.zip", k / "hedef");
        ASSERT_TRUE(h);
        EXPECT_EQ(h->metin, "zip içinde geçersiz yol");
        EXPECT_FALSE(varMi(yolBirlestir(k.yol(), "hedef", "once.txt")));
    }
    // Near misses that must stay allowed: a device name as the start of a longer one, com10 with
    // two digits, lpt without a digit, and con as the extension only.
    for (const std::string ad : {"console.txt", "com10", "lpt", "comx", "a.con", "nul_", "t.txt", "ext/CONFIG"}) {
        SCOPED_TRACE(ad);
        EXPECT_TRUE(zipHedefYolu(hedef, ad));
    }

    // Names that differ only by letter case are one file on Windows (and a file cannot also be
    // a folder); a folder named twice is fine.
    struct Durum {
        std::vector<std::string> adlar;
        bool gecer;
    };
    const Durum durumlar[] = {
        {{"t.txt", "T.TXT"}, false},     {{"ext/a.dll", "EXT/a.dll"}, false},
        {{"Çay.txt", "çay.txt"}, false}, {{"a", "A/b"}, false},
        {{"x/y", "X"}, false},           {{"dup", "dup"}, false},
        {{"ı.txt", "I.txt"}, true},      {{"a/", "A/", "a/b"}, true},
        {{"ab", "a/b"}, true},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.adlar.front() + " " + d.adlar.back());
        GeciciKlasor k;
        ZipYazici z;
        z.ekle("once.txt", "önce");
        for (const auto& ad : d.adlar) {
            if (ad.back() == '/')
                z.klasor(ad);
            else
                z.ekle(ad, "içerik " + ad);
        }
        ASSERT_EQ(dosyaYaz(k / "a.zip", z.bitir()), std::nullopt);
        auto h = zipAc(k / "a.zip", k / "hedef");
        if (d.gecer) {
            EXPECT_FALSE(h) << h->metin;
            continue;
        }
        ASSERT_TRUE(h);
        EXPECT_NE(h->metin.find("aynı dosyaya düşen"), std::string::npos) << h->metin;
        EXPECT_FALSE(varMi(yolBirlestir(k.yol(), "hedef", "once.txt")));
    }
}

TEST_F(ZipTest, IcerdeKalanYollarCozulur) {
    struct Durum {
        const char* ad;
        std::vector<std::string> parcalar;
    };
    // "../php.yeni/x" leaves the target and comes back by its own name, so it resolves to x inside
    // it. "a/../b" drops a, and the leading dot of ".gizli" is kept.
    for (const auto& d : {Durum{"a/./b", {"a", "b"}}, Durum{"a/../b", {"b"}}, Durum{"a\\b", {"a", "b"}},
                          Durum{"a//b/", {"a", "b"}}, Durum{"../php.yeni/x", {"x"}}, Durum{".gizli", {".gizli"}}}) {
        SCOPED_TRACE(d.ad);
        std::string beklenen = hedef;
        for (const auto& p : d.parcalar) beklenen = yolBirlestir(beklenen, p);
        auto yol = zipHedefYolu(hedef, d.ad);
        ASSERT_TRUE(yol) << yol.error().metin;
        EXPECT_EQ(*yol, beklenen);
    }
    // Relative targets: cleaning keeps their leading "..", which is not inside.
    for (auto [kok, ad] : {std::pair{".", "../x"}, {"..", "a/../../x"}, {"../b", "../x"}, {".", "a/../.."}})
        EXPECT_FALSE(zipHedefYolu(kok, ad)) << kok << " + " << ad;
    EXPECT_EQ(zipHedefYolu(".", "a/b").value_or(""), yolBirlestir("a", "b"));
}

}  // namespace
