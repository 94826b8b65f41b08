// The product catalogue and the build identity.
#include "core/urun.hpp"

#include <gtest/gtest.h>

#include "core/metin.hpp"

namespace {

// Lists the fields by hand, so a field missing here could differ without the fallback test below
// noticing.
bool ayni(const Urun& a, const Urun& b) {
    return a.Kod == b.Kod && a.Ad == b.Ad && a.Aciklama == b.Aciklama && a.Kip == b.Kip &&
           a.BulutAdres == b.BulutAdres && a.Renk == b.Renk && a.Kiosk == b.Kiosk && a.TamEkran == b.TamEkran &&
           a.Baslangic == b.Baslangic && a.Tepside == b.Tepside && a.Klasor == b.Klasor;
}

TEST(Katalog, DortSatir) {
    struct Satir {
        const char *kod, *ad, *kip, *renk, *baslangic, *klasor;
        bool tepside;
    };
    const Satir satirlar[] = {
        {"nakro", "NAKRO", "yerel", "#e21e26", "", "NAKRO", false},
        {"dovel", "DOVEL Masaüstü", "yerel", "#e21e26", "", "DOVEL", false},
        {"ravik", "RAVIK Kasa", "bulut", "#e21e26", "giris", "RAVIK", false},
        {"lunet", "LUNET", "bulut", "#0a0f1c", "posta", "LUNET", true},
    };
    // The loop looks up four codes; the size check rules out a fifth row that the table does not
    // cover.
    ASSERT_EQ(katalog().size(), 4u);
    for (const auto& s : satirlar) {
        Urun u = urunBul(s.kod);
        // An unknown code yields the nakro row, so a lost row shows up here as a wrong Kod.
        EXPECT_EQ(u.Kod, s.kod);
        EXPECT_EQ(u.Ad, s.ad);
        EXPECT_EQ(u.Kip, s.kip);
        EXPECT_EQ(u.Renk, s.renk);
        EXPECT_EQ(u.Baslangic, s.baslangic);
        EXPECT_EQ(u.Klasor, s.klasor);
        EXPECT_EQ(u.Tepside, s.tepside);
        EXPECT_FALSE(u.Kiosk);
        EXPECT_FALSE(u.TamEkran);
        if (u.Kip == "bulut") {
            // The start address is the plain concatenation of the two.
            EXPECT_TRUE(basliyor(u.BulutAdres, "https://")) << s.kod;
            EXPECT_TRUE(bitiyor(u.BulutAdres, "/")) << s.kod;
            // Exactly one slash may join the parts: an address ending in "/" plus "giris" gives
            // ".../giris".
            EXPECT_FALSE(basliyor(u.Baslangic, "/")) << s.kod;
        } else {
            EXPECT_EQ(u.BulutAdres, "");
        }
    }
    EXPECT_EQ(urunBul("dovel").Aciklama, "Ön muhasebe, genel muhasebe ve ERP");
}

TEST(Katalog, BilinmeyenKodNakroSatiri) {
    // The lookup is exact: upper case and a trailing space both miss.
    for (const char* kod : {"", "NAKRO", "yok", "ravik "}) EXPECT_TRUE(ayni(urunBul(kod), urunBul("nakro"))) << kod;
    // urun() follows this global, so it is put back before the expectations and later tests see
    // the usual product.
    const char* eski = urunKodu;
    urunKodu = "bilinmeyen";
    Urun u = urun();
    urunKodu = eski;
    EXPECT_TRUE(ayni(u, urunBul("nakro")));
    EXPECT_EQ(u.Kip, "yerel");
    EXPECT_EQ(u.Ad, "NAKRO");
    EXPECT_EQ(u.Klasor, "NAKRO");
}

TEST(Kimlik, Surum) { EXPECT_EQ(programSurumu, "2.2.0"); }

TEST(Kimlik, GenisMetin) {
    auto g = w("DOVEL Masaüstü");
    ASSERT_NE(g.ptr(), nullptr);
    EXPECT_EQ(std::u16string(g.ptr()), u"DOVEL Masaüstü");
    // 14 characters, of which the two "ü" take two bytes each in UTF-8: 12 + 4 = 16.
    EXPECT_EQ(std::string("DOVEL Masaüstü").size(), 16u);  // bytes in UTF-8
    EXPECT_EQ(std::u16string(g.ptr()).size(), 14u);        // characters in UTF-16
    // The explicit length keeps the zero inside the view. A zero-terminated result would end at
    // "a", so null is expected instead.
    EXPECT_EQ(w(std::string_view("a\0b", 3)).ptr(), nullptr);
    // Empty text is valid and must stay distinct from the null above: a real pointer to a
    // terminator.
    ASSERT_NE(w("").ptr(), nullptr);
    EXPECT_EQ(w("").ptr()[0], u'\0');
}

}  // namespace
