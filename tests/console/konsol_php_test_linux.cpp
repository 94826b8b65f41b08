// Company setup, backup, database check and data import with the sample hosted application
// and the real PHP.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "console/islemler_ic.hpp"
#include "core/dosya.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "konsol_ortami.hpp"

namespace {

using namespace std::chrono_literals;

// Runs setup, backup, check and import through the console against real databases, and judges the
// outcome by asking PHP for the company name inside each file instead of relying on the answers
// alone. A test first posts the form built here to make its database, then opens the sign-in
// period with servisDonemi before a check or an import. Different company names tell old, new and
// backed-up data apart. The last test puts a shell script in PHP's place to see whether data
// operations overlap.
const json kurulumAlanlari(std::string firma) {
    return json{{"firma", std::move(firma)},
                {"ad", "  Ayşe Yılmaz "},
                {"eposta", "ayse@example.com"},
                {"parola", "Çok-gizli-parola-9"},
                {"telefon", "0212 000 00 00"}};
}

class KonsolPhpTest : public KonsolOrtami {
protected:
    // The application's folder is set before the base SetUp opens the console. PHP is looked for
    // only afterwards, once the base has pointed the program at the test's own folders; without it
    // each test of this class is skipped.
    void SetUp() override {
        ortamAyarla("QUORVIN_UYGULAMA", kaynakYolu("uygulama"));
        KonsolOrtami::SetUp();
        if (phpYolu().empty()) GTEST_SKIP() << "PHP yok";
    }
    // The variable belongs to the whole process, so leaving it set would let suites that expect no
    // application find one.
    void TearDown() override { ortamSil("QUORVIN_UYGULAMA"); }

    std::string canli() { return yolBirlestir(depoKlasoru(), "dovel.sqlite"); }

    // The company name stored in a database file, read by PHP itself.
    std::string firmaAdi(const std::string& vt) {
        SurecAyar a;
        a.program = phpYolu();
        // The path travels as an argument of its own and is read from $argv[1], so blanks or
        // quotes in it cannot break the PHP code.
        a.argumanlar = {"-r", "echo (new PDO('sqlite:' . $argv[1]))->query('SELECT ad FROM firma')->fetchColumn();",
                        vt};
        a.ciktiYakala = true;
        auto s = komutCalistir(a);
        // When PHP cannot be started this text comes back; it equals no company name used here, so
        // the comparison in the test fails and shows it.
        return s ? s->cikti : std::string("(çalışmadı)");
    }

    // Every file of the data folder, for looking through.
    std::string hepsi() {
        std::string o;
        for (const auto& g : std::filesystem::recursive_directory_iterator(fsYol(veri.yol())))
            if (g.is_regular_file()) o += dosyaOku(yolMetni(g.path())).value_or("");
        return o;
    }
};

TEST_F(KonsolPhpTest, KurulumYedekVeDenetim) {
    // The blanks around the name must be gone both from the answer and from the stored row.
    auto k = islemAlan("/firma-kur", kurulumAlanlari(" Köşe Bakkal "));
    ASSERT_EQ(k["ok"], true) << k;
    EXPECT_EQ(k["mesaj"], "Kurulum tamamlandı: Köşe Bakkal. Yönetici girişi: ayse@example.com");
    EXPECT_TRUE(varMi(configDosyasi()));
    EXPECT_EQ(firmaAdi(canli()), "Köşe Bakkal");
    EXPECT_EQ(islemAlan("/firma-kur", kurulumAlanlari("Başka")),
              json({{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}}));
    EXPECT_EQ(islem("/baslat"), json({{"ok", true}}));

    auto y = islem("/yedek");
    ASSERT_EQ(y["ok"], true) << y;
    std::string mesaj = y["mesaj"];
    std::smatch m;
    // The whole message has to match, and the captured path must equal the "hedef" field, so that
    // the text and the data name the same file.
    ASSERT_TRUE(std::regex_match(mesaj, m, std::regex("Yedek alındı: (.*/yedekler/nakro-[0-9]{8}-[0-9]{6}\\.sqlite)")))
        << mesaj;
    EXPECT_EQ(y["hedef"], m[1].str());  // the application's other keys come through
    EXPECT_EQ(dosyaOku(m[1].str()).value_or("").substr(0, 15), "SQLite format 3");
    EXPECT_EQ(firmaAdi(m[1].str()), "Köşe Bakkal");

    servisDonemi(true);
    EXPECT_EQ(islem("/vt-denetle"), json({{"ok", true}, {"mesaj", "Veritabanı sağlam (ok)."}}));
    auto g = islem("/gunlukler");
    EXPECT_NE(g["uygulama"].get<std::string>().find("VT-DENETLE sağlam"), std::string::npos) << g;

    // The administrator's password reaches no file but the database's hash of it.
    EXPECT_EQ(hepsi().find("Çok-gizli-parola-9"), std::string::npos);
}

TEST_F(KonsolPhpTest, EskiVeritabaniAktarilir) {
    // The old installation: a database of its own, made by the application in another folder.
    GeciciKlasor eski;
    // The console is already open, yet it follows the changed variable, so one console can set up
    // two installations in turn.
    ortamAyarla("QUORVIN_VERI", eski.yol());
    ASSERT_FALSE(klasorleriHazirla());
    ASSERT_EQ(islemAlan("/firma-kur", kurulumAlanlari("Eski Dükkan"))["ok"], true);
    // The path is taken while the variable still points to the old folder; after the switch below
    // the same call would name the new database.
    std::string eskiVt = yolBirlestir(depoKlasoru(), "dovel.sqlite");

    ortamAyarla("QUORVIN_VERI", veri.yol());
    ASSERT_FALSE(klasorleriHazirla());
    ASSERT_EQ(islemAlan("/firma-kur", kurulumAlanlari("Yeni Firma"))["ok"], true);
    // Kept from before the import, so that the backup can be compared byte for byte and not just
    // by company name.
    std::string oncekiIcerik = dosyaOku(canli()).value_or("");
    ASSERT_FALSE(dosyaYaz(canli() + "-wal", "eski günlük"));
    ASSERT_FALSE(dosyaYaz(canli() + "-shm", "eski paylaşım"));
    servisDonemi(true);

    auto y = islemAlan("/veri-aktar", json{{"yol", " \"" + eskiVt + "\" "}});
    ASSERT_EQ(y["ok"], true) << y;
    auto kopyalar = desenBul(yolBirlestir(veriKlasoru, "yedekler"), "aktarim-oncesi-*.sqlite");
    ASSERT_EQ(kopyalar.size(), 1u);
    // The second line comes from the check run after the copy, so it speaks of the imported
    // database.
    EXPECT_EQ(y["mesaj"], "Eski veri aktarıldı. Önceki veri yedeklendi: " + kopyalar[0] + "\nVeritabanı sağlam (ok).");
    EXPECT_EQ(firmaAdi(canli()), "Eski Dükkan");
    EXPECT_EQ(dosyaOku(kopyalar[0]).value_or(""), oncekiIcerik);
    EXPECT_EQ(firmaAdi(kopyalar[0]), "Yeni Firma");
    EXPECT_FALSE(varMi(canli() + "-wal"));
    EXPECT_FALSE(varMi(canli() + "-shm"));
    // The import only reads its source; the old installation must remain usable.
    EXPECT_EQ(firmaAdi(eskiVt), "Eski Dükkan");
}

TEST_F(KonsolPhpTest, IkinciKopyaOlmazsaCanliVeriKalir) {
    ASSERT_EQ(islemAlan("/firma-kur", kurulumAlanlari("Yeni Firma"))["ok"], true);
    servisDonemi(true);
    // The source is a real database, so the import gets past the content check and fails only at
    // the copy over the live file.
    ASSERT_FALSE(dosyaYaz(veri / "eski.sqlite", dosyaOku(canli()).value_or("")));
    ASSERT_FALSE(klasorOlustur(canli() + ".kopya"));
    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "eski.sqlite"}});
    EXPECT_EQ(y["ok"], false);
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Aktarım başarısız, eski hâline döndürüldü: ", 0), 0u) << y;
    // The obstacle is cleared before the live database is opened and checked, which shows that the
    // data kept is still sound.
    ASSERT_FALSE(agacSil(canli() + ".kopya"));
    EXPECT_EQ(firmaAdi(canli()), "Yeni Firma");
    EXPECT_EQ(islem("/vt-denetle")["ok"], true);
}

TEST_F(KonsolPhpTest, BozukVeritabaniDenetimdeGorunur) {
    ASSERT_EQ(islemAlan("/firma-kur", kurulumAlanlari("Yeni Firma"))["ok"], true);
    servisDonemi(true);
    // A correct 16-byte header and 4080 filler bytes make 4096 in all. The header is enough for
    // the import to accept the file, so the damage shows only in the database check that follows.
    std::string bozuk = std::string("SQLite format 3\0", 16) + std::string(4080, '\x07');
    ASSERT_FALSE(dosyaYaz(veri / "bozuk.sqlite", bozuk));
    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "bozuk.sqlite"}});
    EXPECT_EQ(y["ok"], false) << y;
    std::string mesaj = y["mesaj"];
    auto satir = mesaj.find('\n');
    // Both parts must be there: the first line still tells where the previous data was saved,
    // which is what the user needs when the check fails.
    ASSERT_NE(satir, std::string::npos) << mesaj;
    EXPECT_EQ(mesaj.rfind("Eski veri aktarıldı. Önceki veri yedeklendi: ", 0), 0u);
    EXPECT_FALSE(mesaj.substr(satir + 1).empty());
}

// A PHP stand-in that records when each command starts and ends: the real PHP cannot be made
// to take its time, and only timing shows whether two data operations overlapped.
TEST_F(KonsolPhpTest, VeriIslemleriSirayla_PhpVekiliyle) {
    std::string kayit = veri / "vekil-kaydi.txt";
    ASSERT_FALSE(klasorOlustur(yolBirlestir(veriKlasoru, "php")));
    std::string vekil = yolBirlestir(veriKlasoru, "php", "php");
    // The empty loop leaves the last argument in $son, which names the command in the record. The
    // 0.2 second pause between the "bas" and "son" lines gives a second command time to slip in if
    // nothing holds it back. Mode 0700 makes the script executable.
    ASSERT_FALSE(dosyaYaz(vekil,
                          "#!/bin/sh\n"
                          "for son; do :; done\n"
                          "echo \"bas $son\" >> '" +
                              kayit +
                              "'\n"
                              "sleep 0.2\n"
                              "echo \"son $son\" >> '" +
                              kayit +
                              "'\n"
                              "echo '{\"ok\":true,\"mesaj\":\"vekil\"}'\n",
                          0700));
    // Without the configuration file "/yedek" would answer that there is no setup and never start
    // the script.
    ASSERT_FALSE(dosyaYaz(configDosyasi(), "<?php return [];"));
    servisDonemi(true);

    std::vector<std::thread> isler;
    // Each thread sends its request on its own connection, so the four reach the console at about
    // the same time.
    for (auto yol : {"/yedek", "/vt-denetle", "/yedek", "/vt-denetle"})
        isler.emplace_back([this, yol] { EXPECT_EQ(islem(yol)["ok"], true) << yol; });
    for (auto& t : isler) t.join();

    auto satirlar = bol(kirp(dosyaOku(kayit).value_or("")), '\n');
    // Four commands with two lines each give eight; fewer would mean that one did not run to its
    // end.
    ASSERT_EQ(satirlar.size(), 8u) << dosyaOku(kayit).value_or("");
    // The order of the four is left open. What must hold is that each "bas" line is followed
    // directly by the "son" line of the same command; two "bas" lines in a row would mean an
    // overlap.
    for (size_t i = 0; i < satirlar.size(); i += 2) {
        EXPECT_EQ(satirlar[i].substr(0, 4), "bas ");
        EXPECT_EQ(satirlar[i + 1], "son " + satirlar[i].substr(4));
    }
}

}  // namespace
