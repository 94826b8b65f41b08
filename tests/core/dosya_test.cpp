// Files and folders on the real file system of the platform.
#include "core/dosya.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/metin.hpp"
#include "ortak/yardimci.hpp"

namespace {
std::string oku(const std::string& yol) {
    auto v = dosyaOku(yol);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().metin);
    return v.value_or("<okunamadı>");
}
}  // namespace

TEST(Dosya, YazOkuVeIkiliVeri) {
    GeciciKlasor k;
    std::string ikili("a\0b\r\n\xff\x1a son", 12);
    ASSERT_FALSE(dosyaYaz(k / "v.bin", ikili));
    EXPECT_EQ(oku(k / "v.bin"), ikili);
    EXPECT_EQ(dosyaBoyutu(k / "v.bin"), 12ULL);
    // Writing again truncates.
    ASSERT_FALSE(dosyaYaz(k / "v.bin", "kısa"));
    EXPECT_EQ(oku(k / "v.bin"), "kısa");
    ASSERT_FALSE(dosyaYaz(k / "bos", ""));
    EXPECT_EQ(oku(k / "bos"), "");
    std::string buyuk(3 << 20, 'x');
    for (size_t i = 0; i < buyuk.size(); i += 4093) buyuk[i] = static_cast<char>(i);
    ASSERT_FALSE(dosyaYaz(k / "buyuk", buyuk));
    EXPECT_EQ(oku(k / "buyuk"), buyuk);
}

TEST(Dosya, HataMetniYoluVeNedeniSoyler) {
    GeciciKlasor k;
    std::string yok = yolBirlestir(k.yol(), "olmayan", "dosya.txt");
    auto v = dosyaOku(yok);
    ASSERT_FALSE(v.has_value());
    std::string on = "dosya açılamadı: " + yok + ": ";
    EXPECT_TRUE(basliyor(v.error().metin, on)) << v.error().metin;
    EXPECT_GT(v.error().metin.size(), on.size()) << "the system's reason is missing";
    auto h = dosyaYaz(yok, "x");
    ASSERT_TRUE(h);
    EXPECT_TRUE(basliyor(h->metin, on)) << h->metin;
    EXPECT_FALSE(dosyaBoyutu(yok).has_value());
    EXPECT_TRUE(dosyaDiskeYaz(yok).has_value());
    EXPECT_TRUE(yenidenAdlandir(yok, k / "b").has_value());
}

TEST(Dosya, DegistirYeniIcerigiKoyarVeGeciciBirakmaz) {
    GeciciKlasor k;
    std::string hedef = k / "durum.json";
    ASSERT_FALSE(dosyaYaz(hedef, "{\"eski\":1}"));
    ASSERT_FALSE(dosyaDegistir(hedef, "{\"yeni\":2}"));
    EXPECT_EQ(oku(hedef), "{\"yeni\":2}");
    EXPECT_FALSE(varMi(hedef + ".tmp"));
    EXPECT_EQ(desenBul(k.yol(), "*"), std::vector<std::string>{hedef});

    // A missing target is created. Each write has a temporary name of its own, created
    // exclusively: a file of another writer is neither truncated nor taken over.
    std::string ikinci = k / "ikinci";
    ASSERT_FALSE(dosyaYaz(ikinci + ".tmp", "başkasının"));
    ASSERT_FALSE(dosyaDegistir(ikinci, "tam"));
    EXPECT_EQ(oku(ikinci), "tam");
    EXPECT_EQ(oku(ikinci + ".tmp"), "başkasının");
    ASSERT_FALSE(dosyaSil(ikinci + ".tmp"));
    EXPECT_EQ(desenBul(k.yol(), "*"), (std::vector<std::string>{hedef, ikinci}));

    // The caller may name the temporary file.
    ASSERT_FALSE(dosyaDegistir(hedef, "üçüncü", 0600, k / "ozel.gecici"));
    EXPECT_EQ(oku(hedef), "üçüncü");
    EXPECT_FALSE(varMi(k / "ozel.gecici"));
}

TEST(Dosya, DegistirBasarisizlikEskiyiKorurVeGeciciyiSiler) {
    GeciciKlasor k;
    // A folder with content cannot be replaced by a file on any platform.
    std::string hedef = k / "klasor";
    ASSERT_FALSE(klasorOlustur(hedef));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(hedef, "ic"), "korunur"));
    auto h = dosyaDegistir(hedef, "yeni");
    ASSERT_TRUE(h);
    EXPECT_TRUE(basliyor(h->metin, "yeniden adlandırılamadı: ")) << h->metin;
    EXPECT_FALSE(varMi(hedef + ".tmp"));
    EXPECT_EQ(oku(yolBirlestir(hedef, "ic")), "korunur");
}

TEST(Dosya, EkleHerCagriyiButunOlarakSonaKoyar) {
    GeciciKlasor k;
    std::string g = k / "gunluk.log";
    ASSERT_FALSE(dosyaEkle(g, "bir\n"));  // created when missing
    ASSERT_FALSE(dosyaEkle(g, "iki\n"));
    ASSERT_FALSE(dosyaEkle(g, ""));
    EXPECT_EQ(oku(g), "bir\niki\n");

    // Several writers at once: every line lands whole, none is lost or torn.
    ASSERT_FALSE(dosyaYaz(g, ""));
    constexpr int gorevler = 8, satirlar = 200;
    std::vector<std::thread> t;
    for (int i = 0; i < gorevler; ++i)
        t.emplace_back([&, i] {
            std::string satir =
                std::string(1, static_cast<char>('A' + i)) + std::string(150, static_cast<char>('a' + i)) + "\n";
            for (int n = 0; n < satirlar; ++n) dosyaEkle(g, satir);
        });
    for (auto& x : t) x.join();
    auto satir = bol(oku(g), '\n');
    ASSERT_EQ(satir.size(), static_cast<size_t>(gorevler * satirlar + 1));
    std::vector<int> sayi(gorevler);
    for (size_t i = 0; i + 1 < satir.size(); ++i) {
        int g0 = satir[i][0] - 'A';
        ASSERT_TRUE(g0 >= 0 && g0 < gorevler) << satir[i];
        ASSERT_EQ(satir[i],
                  std::string(1, static_cast<char>('A' + g0)) + std::string(150, static_cast<char>('a' + g0)));
        ++sayi[g0];
    }
    for (int n : sayi) EXPECT_EQ(n, satirlar);
}

TEST(Dosya, DesenUyarTablosu) {
    struct {
        const char *desen, *ad;
        bool uyar;
    } tablo[] = {
        {"php-*-nts-*x64.zip", "php-8.2.27-nts-Win32-vs16-x64.zip", true},
        {"php-*-nts-*x64.zip", "php-8.2.27-Win32-vs16-x64.zip", false},
        {"php-*-nts-*x64.zip", "php-8.2.27-nts-Win32-vs16-x86.zip", false},
        {"*", "", true},
        {"*", "herhangi", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"?", "ğ", true},  // one character of two bytes
        {"??", "ğ", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.txt", "a.txt", true},
        {"*.txt", ".txt", true},
        {"*.txt", "a.txt.bak", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "abcbc", true},
        {"a*b*c", "aXbY", false},
        {"*a", "aaa", true},
        {"**a", "ba", true},
        {"*x*", "abc", false},
        {"ABC", "abc", false},
        {"ğüş*İ.txt", "ğüşxyzİ.txt", true},
        {"*", "a/b", false},  // a name pattern never spans folders
    };
    for (const auto& t : tablo) EXPECT_EQ(desenUyar(t.desen, t.ad), t.uyar) << t.desen << " ~ " << t.ad;
}

TEST(Dosya, DesenBulSiraliTamYollar) {
    GeciciKlasor k;
    for (const char* ad : {"php-8.3.1-nts-x64.zip", "php-8.2.9-nts-x64.zip", "php-8.2.9-ts-x64.zip", "diger.zip"})
        ASSERT_FALSE(dosyaYaz(k / ad, "z"));
    ASSERT_FALSE(klasorOlustur(k / "php-klasor-nts-x64.zip"));
    EXPECT_EQ(desenBul(k.yol(), "php-*-nts-*x64.zip"),
              (std::vector<std::string>{k / "php-8.2.9-nts-x64.zip", k / "php-8.3.1-nts-x64.zip",
                                        k / "php-klasor-nts-x64.zip"}));
    EXPECT_TRUE(desenBul(k.yol(), "*.exe").empty());
    EXPECT_TRUE(desenBul(k / "olmayan", "*").empty());
}

TEST(Dosya, TurkceAdlarGidipGelir) {
    GeciciKlasor k;
    std::string klasor = k / "klasör-ıİ";
    std::string ad = yolBirlestir(klasor, "ğüşİ.txt");
    ASSERT_FALSE(klasorOlustur(klasor));
    ASSERT_FALSE(dosyaYaz(ad, "içerik ÇÖ"));
    EXPECT_TRUE(varMi(ad));
    EXPECT_EQ(oku(ad), "içerik ÇÖ");
    EXPECT_EQ(desenBul(klasor, "*.txt"), std::vector<std::string>{ad});
    // An independent look at the folder: the entry carries exactly these letters.
    std::vector<std::u8string> adlar;
    for (const auto& e : std::filesystem::directory_iterator(fsYol(klasor)))
        adlar.push_back(e.path().filename().u8string());
    EXPECT_EQ(adlar, std::vector<std::u8string>{u8"ğüşİ.txt"});
    EXPECT_EQ(yolMetni(fsYol(ad)), ad);

    std::string yeni = yolBirlestir(klasor, "çöĞ.txt");
    ASSERT_FALSE(yenidenAdlandir(ad, yeni));
    EXPECT_FALSE(varMi(ad));
    EXPECT_EQ(oku(yeni), "içerik ÇÖ");
    ASSERT_FALSE(dosyaEkle(yeni, "+"));
    ASSERT_FALSE(dosyaDegistir(yeni, "değişti"));
    EXPECT_EQ(oku(yeni), "değişti");
    EXPECT_EQ(dosyaBoyutu(yeni), 9ULL);
    EXPECT_TRUE(baglantiCoz(yeni).has_value());
    ASSERT_FALSE(agacSil(klasor));
    EXPECT_FALSE(varMi(klasor));
}

TEST(Dosya, KlasorlerVeSilme) {
    GeciciKlasor k;
    std::string derin = yolBirlestir(k.yol(), "a", "b", "c");
    ASSERT_FALSE(klasorOlustur(derin));
    EXPECT_TRUE(klasorMu(derin));
    EXPECT_FALSE(klasorOlustur(derin));  // an existing folder is no failure
    ASSERT_FALSE(dosyaYaz(yolBirlestir(derin, "d.txt"), "d"));
    EXPECT_TRUE(varMi(yolBirlestir(derin, "d.txt")));
    EXPECT_FALSE(klasorMu(yolBirlestir(derin, "d.txt")));
    // A file in the way is a failure that names the path.
    auto h = klasorOlustur(yolBirlestir(derin, "d.txt", "alt"));
    ASSERT_TRUE(h);
    EXPECT_NE(h->metin.find("d.txt"), std::string::npos) << h->metin;

    ASSERT_FALSE(dosyaSil(yolBirlestir(derin, "d.txt")));
    EXPECT_FALSE(varMi(yolBirlestir(derin, "d.txt")));
    EXPECT_FALSE(dosyaSil(yolBirlestir(derin, "d.txt")));  // missing: no failure
    ASSERT_FALSE(dosyaYaz(yolBirlestir(k.yol(), "a", "kok.txt"), "x"));
    ASSERT_FALSE(agacSil(k / "a"));
    EXPECT_FALSE(varMi(k / "a"));
    EXPECT_FALSE(agacSil(k / "a"));
    EXPECT_TRUE(klasorMu(k.yol()));
}

TEST(Dosya, YazmaDosyasiParcaParca) {
    GeciciKlasor k;
    auto d = YazmaDosyasi::ac(k / "indirilen.zip");
    ASSERT_TRUE(d.has_value()) << d.error().metin;
    EXPECT_TRUE(d->acik());
    YazmaDosyasi tasinan = std::move(*d);
    EXPECT_FALSE(d->acik());
    EXPECT_TRUE(d->yaz("x", 1).has_value());  // a moved-from handle refuses
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(tasinan.yaz("0123456789", 10));
    EXPECT_FALSE(tasinan.diskeYaz());
    EXPECT_FALSE(tasinan.kapat());
    EXPECT_FALSE(tasinan.acik());
    EXPECT_FALSE(tasinan.kapat());
    EXPECT_EQ(dosyaBoyutu(k / "indirilen.zip"), 1000ULL);
    EXPECT_FALSE(dosyaDiskeYaz(k / "indirilen.zip"));
    EXPECT_FALSE(YazmaDosyasi::ac(yolBirlestir(k.yol(), "yok", "x")).has_value());
}

TEST(Dosya, ProgramEvVeGeciciKlasor) {
    auto p = calisanProgram();
    ASSERT_TRUE(p.has_value()) << p.error().metin;
    EXPECT_EQ(dosyaAdi(*p), "test_core" + std::string(calistirilabilirEki()));
    EXPECT_TRUE(varMi(*p));
    auto c = baglantiCoz(*p);
    ASSERT_TRUE(c.has_value()) << c.error().metin;
    EXPECT_TRUE(varMi(*c));
    EXPECT_TRUE(klasorMu(geciciKlasor()));
    EXPECT_FALSE(evKlasoru().empty());
    GeciciKlasor k;
    auto b = baglantiCoz(k / "olmayan");
    ASSERT_FALSE(b.has_value());
    EXPECT_TRUE(basliyor(b.error().metin, "bağlantı çözülemedi: ")) << b.error().metin;
}
