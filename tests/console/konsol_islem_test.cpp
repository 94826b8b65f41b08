// The console's operations for status, kiosk, logs, setup checks, backup and import, as the
// page calls them; the file work runs on both builds, without PHP where it is not needed.
#include <gtest/gtest.h>

#include <thread>

#include "console/guncelle.hpp"
#include "console/islemler_ic.hpp"
#include "core/dosya.hpp"
#include "core/gunluk.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "konsol_ortami.hpp"
#include "ortak/yardimci.hpp"

namespace {

using namespace std::chrono_literals;

// Posts operations to a console opened on a fresh data folder, then checks both the JSON answers
// and the files left on disk. The fixture's islem and islemAlan each send one request and return
// the parsed body, while kur and servisDonemi bring about the two states that the operations look
// for: a finished setup and an open sign-in period. The plain tests at other points call the log,
// copy and text helpers directly, without a console. File helpers return an error that is false on
// success, hence the many ASSERT_FALSE lines. The header constant needs its explicit length of 16,
// since a plain C string would lose the closing zero byte.
const std::string sqliteBasi("SQLite format 3\0", 16);

class KonsolIslemTest : public KonsolOrtami {
protected:
    std::string canli() { return yolBirlestir(depoKlasoru(), "dovel.sqlite"); }
    std::string yedekler() { return yolBirlestir(veriKlasoru, "yedekler"); }
    // Writes only the configuration file, which is enough for the console to report a finished
    // setup. No database is made, so a test that needs live data must write canli() itself.
    void kur() { ASSERT_FALSE(dosyaYaz(configDosyasi(), "<?php return [];")); }
    // Lists the copies an import takes of the live data before replacing it. An empty list
    // therefore proves that a refused import stopped before its backup step.
    std::vector<std::string> oncekiKopyalar() { return desenBul(yedekler(), "aktarim-oncesi-*.sqlite"); }
};

TEST_F(KonsolIslemTest, BilgiDurumuAnlatir) {
    auto b = islem("/bilgi");
    EXPECT_EQ(b["ok"], true);
    EXPECT_EQ(b["urun"], urun().Ad);
    EXPECT_EQ(b["surum"], "2.2.0");
    EXPECT_EQ(b["cihaz"], bilgisayarAdi());
    EXPECT_EQ(b["isletim"], isletimAdi());
    EXPECT_EQ(b["sunucu"], sunucuAdresi);
    EXPECT_EQ(b["kurulu"], false);
    EXPECT_EQ(b["servis"], false);
    EXPECT_EQ(b["kiosk"], urun().Kiosk);
    EXPECT_EQ(b["hazirlik"], json({{"calisiyor", false}, {"adim", ""}, {"yuzde", 0}, {"hata", ""}}));
    EXPECT_TRUE(b["bilesen_hazir"].is_boolean());

    // PHP in the data folder and the company's config, as another process would make them: both
    // show within the looks' short reuse.
    ASSERT_FALSE(klasorOlustur(yolBirlestir(veriKlasoru, "php")));
    // An empty file is enough here: "bilesen_hazir" turns true because the program file is
    // present, not because it runs.
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veriKlasoru, "php", phpProgramAdi()), ""));
    kur();
    servisDonemi(true);
    // The state changed behind the console's back, so an answer may still come from the earlier
    // look. Polling for up to two seconds allows for that, where a single check could fail by
    // timing alone.
    EXPECT_TRUE(bekleKadar([&] { return islem("/bilgi")["kurulu"] == true; }, 2s));
    b = islem("/bilgi");
    EXPECT_EQ(b["bilesen_hazir"], true);
    EXPECT_EQ(b["servis"], true);

    // After one of this console's own operations the next "bilgi" looks again at once.
    ASSERT_FALSE(dosyaSil(configDosyasi()));
    EXPECT_EQ(islem("/gunlukler")["ok"], true);
    EXPECT_EQ(islem("/bilgi")["kurulu"], false);
}

TEST_F(KonsolIslemTest, BilesenHazirlamaArkadaKosar) {
    // A PHP file that cannot run: it is there, so nothing is fetched, and its check fails.
    ASSERT_FALSE(klasorOlustur(yolBirlestir(veriKlasoru, "php")));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veriKlasoru, "php", phpProgramAdi()), ""));
    // The operation answers at once and the work goes on in the background, so its outcome has to
    // be read from the "hazirlik" part of "/bilgi".
    EXPECT_EQ(islem("/bilesen-hazirla"), json({{"ok", true}}));
    json h;
    // Waits at most 250 x 20 ms, about five seconds. "calisiyor" being false does not prove the
    // end, as it is also false before the work starts; only a filled "hata" tells the finished
    // failure from the idle state.
    for (int i = 0; i < 250; ++i) {
        h = islem("/bilgi")["hazirlik"];
        if (h["calisiyor"] == false && !h["hata"].get<std::string>().empty()) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(h["calisiyor"], false);
    EXPECT_EQ(h["adim"], "PHP denetleniyor");
    // A failed run keeps the step and percentage it had reached, so the page can show where it
    // stopped.
    EXPECT_EQ(h["yuzde"], 95);
    EXPECT_TRUE(h["hata"].get<std::string>().starts_with("PHP çalıştırılamadı")) << h;
}

TEST_F(KonsolIslemTest, KioskTercihi) {
    servisDonemi(true);
    // Only the JSON boolean true opens the mode. The text "true", the number 1, null and a missing
    // field all count as a valid request to close it. The second true row sets the flag again, so
    // that the "{}" row after it has something to switch off.
    const std::pair<std::string, bool> durumlar[] = {
        {R"({"acik":true})", true}, {R"({"acik":"true"})", false}, {R"({"acik":true})", true}, {"{}", false},
        {R"({"acik":1})", false},   {R"({"acik":null})", false},
    };
    for (const auto& [govde, acik] : durumlar) {
        auto y = islem("/kiosk", govde);
        EXPECT_EQ(y,
                  json({{"ok", true}, {"mesaj", acik ? "Kasa kipi (kiosk) açıldı." : "Kasa kipi (kiosk) kapatıldı."}}))
            << govde;
        // Closing stores an explicit false, which differs from the empty optional of a state where
        // no choice was ever made.
        EXPECT_EQ(durumOku().Kiosk, std::optional<bool>(acik)) << govde;
        EXPECT_EQ(islem("/bilgi")["kiosk"], acik) << govde;
    }
}

TEST_F(KonsolIslemTest, KioskKaydedilemezseAcildiDenmez) {
    servisDonemi(true);
    // A folder where the state's lock file goes: the write fails, the stored flag stays.
    ASSERT_FALSE(dosyaSil(durumDosyasi() + ".kilit"));
    ASSERT_FALSE(klasorOlustur(durumDosyasi() + ".kilit"));
    ASSERT_FALSE(dosyaYaz(durumDosyasi() + ".kilit/engel", "x"));
    auto y = islem("/kiosk", R"({"acik":true})");
    EXPECT_EQ(y["ok"], false);
    EXPECT_NE(y.value("mesaj", ""), "Kasa kipi (kiosk) açıldı.");
    EXPECT_FALSE(y.value("mesaj", "").empty());
    // The flag is still unset because servisDonemi wrote only the sign-in end; a false here would
    // mean that the failed call had stored something.
    EXPECT_EQ(durumOku().Kiosk, std::nullopt);
    ASSERT_FALSE(agacSil(durumDosyasi() + ".kilit"));
}

TEST_F(KonsolIslemTest, KioskBaskaAlanlariGeriAlmaz) {
    // The call's own copy of the state is stale: another task stored a port and a sign-in
    // end after it was read. Writing the kiosk flag must keep them.
    Durum eski;
    servisDonemi(true);
    durumDegistir([](Durum& d) { d.Port = 47999; });
    const Durum simdiki = durumOku();

    // The handler is looked up and called directly, because a request over the connection gives no
    // way to hand in a stale state. If no entry were called "kiosk", the handler would stay empty
    // and the assertion below would stop the test before the call.
    IslemTanimi kiosk;
    for (auto& t : durumIslemleri())
        if (t.ad == "kiosk") kiosk = t;
    ASSERT_TRUE(kiosk.isleyici);
    EXPECT_TRUE(kiosk.girisGerekir);
    auto y = kiosk.isleyici(json{{"acik", true}}, IslemBaglami{eski, "servis", konsol->hazir()});
    EXPECT_EQ(y["ok"], true);

    Durum sonra = durumOku();
    // The handler must change the one flag in the state as stored now. Had it saved the copy it
    // was given, the port 47999 and the sign-in end would be gone.
    EXPECT_EQ(sonra.Kiosk, std::optional<bool>(true));
    EXPECT_EQ(sonra.Port, 47999);
    EXPECT_EQ(sonra.ServisBitis, simdiki.ServisBitis);
}

TEST_F(KonsolIslemTest, Gunlukler) {
    servisDonemi(true);
    gunluk("deneme satırı %d", 7);
    auto g = islem("/gunlukler");
    EXPECT_EQ(g["ok"], true);
    EXPECT_NE(g["program"].get<std::string>().find("deneme satırı 7"), std::string::npos) << g["program"];
    // Missing log files give empty text rather than a failed operation.
    EXPECT_EQ(g["php"], "");
    EXPECT_EQ(g["uygulama"], "");

    std::string loglar = yolBirlestir(depoKlasoru(), "logs");
    ASSERT_FALSE(klasorOlustur(loglar));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(loglar, "php-hata.log"), "PHP Warning: x\n"));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(loglar, "app.log"), "uygulama satırı\n"));
    g = islem("/gunlukler");
    EXPECT_EQ(g["php"], "PHP Warning: x");
    // "php-hata.log" is a candidate like any other and sorts after "app.log".
    EXPECT_EQ(g["uygulama"], "PHP Warning: x");
    // This name sorts after "php-hata.log", so it becomes the application log shown. Only the
    // final line feed is cut from the text; the carriage return before it stays.
    ASSERT_FALSE(dosyaYaz(yolBirlestir(loglar, "uygulama-2025-03.log"), "son satır\r\n"));
    EXPECT_EQ(islem("/gunlukler")["uygulama"], "son satır\r");
}

TEST(KonsolGunlukleri, KuyrukVeSonGunluk) {
    GeciciKlasor k;
    std::string uzun;
    for (int i = 1; i <= 500; ++i) uzun += "satır " + std::to_string(i) + "\n";
    std::string son120;
    // The last 120 of 500 lines are 381 to 500, and the expected text has no line feed after the
    // last one.
    for (int i = 381; i <= 500; ++i) son120 += "satır " + std::to_string(i) + (i < 500 ? "\n" : "");
    // All line feeds at the end are dropped before lines are counted, so a file of nothing but
    // line feeds gives empty text. Blank lines at the start and carriage returns are kept.
    const std::pair<std::string, std::string> durumlar[] = {
        {uzun + "\n\n", son120}, {"a\r\nb\r\n", "a\r\nb\r"},   {"", ""}, {"\n\n\n", ""},
        {"tek", "tek"},          {"\nilk boş\n", "\nilk boş"},
    };
    for (const auto& [icerik, beklenen] : durumlar) {
        ASSERT_FALSE(dosyaYaz(k / "x.log", icerik));
        EXPECT_EQ(kuyruk(k / "x.log", 120), beklenen) << icerik.substr(0, 30);
    }
    // A missing file and an empty path read as empty text, so callers need no check of their own.
    EXPECT_EQ(kuyruk(k / "yok.log", 120), "");
    EXPECT_EQ(kuyruk("", 120), "");
    ASSERT_FALSE(dosyaYaz(k / "x.log", "a\nb\nc\n"));
    EXPECT_EQ(kuyruk(k / "x.log", 2), "b\nc");
    EXPECT_EQ(kuyruk(k / "x.log", 3), "a\nb\nc");

    // Read from the end in blocks: lines and line feeds across block edges, and more line
    // feeds at the end than a block holds.
    for (size_t satirBoyu : {1u, 9u, 4095u, 65535u, 65536u, 70000u}) {
        std::string metin;
        std::vector<std::string> satirlar;
        for (int i = 0; i < 150; ++i) {
            satirlar.push_back(std::to_string(i) + std::string(satirBoyu, 'x'));
            metin += satirlar.back() + "\n";
        }
        for (std::string ek : {std::string(), std::string(70000, '\n')}) {
            ASSERT_FALSE(dosyaYaz(k / "b.log", metin + ek));
            std::string beklenen;
            // With 150 lines, the last 120 are those at index 30 to 149.
            for (size_t i = 30; i < 150; ++i) beklenen += satirlar[i] + (i < 149 ? "\n" : "");
            auto t = kuyruk(k / "b.log", 120);
            // The result is capped at 4 MiB, counted from the end. At 4095 characters a line, 120
            // lines take about 0.5 MB and come back whole; at 70000 they take about 8.4 MB, so the
            // text starts in the middle of a line.
            if (beklenen.size() <= (4u << 20))
                EXPECT_EQ(t, beklenen) << satirBoyu;
            else
                EXPECT_EQ(t, beklenen.substr(beklenen.size() - (4u << 20))) << satirBoyu;
        }
    }

    GeciciKlasor g;
    EXPECT_EQ(sonGunluk(g.yol()), "");
    EXPECT_EQ(sonGunluk(g / "yok"), "");
    // The greatest name wins, not the last written: "2025-03.log" is made after "2025-11.log" and
    // still loses. The ending must be exactly ".log", which rules out "2025-12.LOG" and
    // "zz.log.eski" although both sort higher.
    for (auto ad : {"2024-12.log", "2025-11.log", "2025-03.log", "notlar.txt", "zz.log.eski", "2025-12.LOG"})
        ASSERT_FALSE(dosyaYaz(g / ad, "x"));
    EXPECT_EQ(sonGunluk(g.yol()), g / "2025-11.log");
}

TEST_F(KonsolIslemTest, FirmaKurGirdiKurallari) {
    const std::string red = "Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.";
    const json gecerli{{"firma", "Köşe Bakkal"},
                       {"ad", "Ayşe Yılmaz"},
                       {"eposta", "ayse@example.com"},
                       {"parola", "gizli-parola"},
                       {"telefon", "0212 000 00 00"}};
    // Hides the program's own Durum inside this test. A null deger means that the field is left
    // out of the form altogether.
    struct Durum {
        std::string ad;
        std::string alan;
        json deger;
        bool kabul;
    };
    // The password is measured after trimming and in characters, not bytes: " 1234567 " comes down
    // to seven and is refused, and seven "ç" are refused although they fill 14 bytes. The
    // telephone is the only field tested here that may be missing.
    const Durum durumlar[] = {
        {"firma boş", "firma", "", false},
        {"firma boşluk", "firma", "   ", false},
        {"firma sayı", "firma", 5, false},
        {"ad yok", "ad", nullptr, false},
        {"e-posta @'sız", "eposta", "ayse.example.com", false},
        {"parola sekiz boşluk", "parola", "        ", false},
        {"parola kırpılınca yedi", "parola", " 1234567 ", false},
        {"parola yedi iki baytlık harf", "parola", "ççççççç", false},
        {"parola sekiz iki baytlık harf", "parola", "çççççççç", true},
        {"telefon yok", "telefon", nullptr, true},
    };
    for (const auto& d : durumlar) {
        json alanlar = gecerli;
        if (d.deger.is_null())
            alanlar.erase(d.alan);
        else
            alanlar[d.alan] = d.deger;
        auto y = islemAlan("/firma-kur", alanlar);
        // An accepted form goes on to the hosted application, which is not installed here.
        if (d.kabul)
            EXPECT_NE(y.value("mesaj", ""), red) << d.ad;
        else
            EXPECT_EQ(y, json({{"ok", false}, {"mesaj", red}})) << d.ad;
    }
    // The configuration file alone marks the setup as done; repeating it then counts as success.
    kur();
    EXPECT_EQ(islemAlan("/firma-kur", gecerli), json({{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}}));
}

TEST_F(KonsolIslemTest, KurulumsuzYedekYok) {
    EXPECT_EQ(islem("/yedek"), json({{"ok", false}, {"mesaj", "Kurulum yok."}}));
}

TEST_F(KonsolIslemTest, VeriAktarRetleri) {
    servisDonemi(true);
    const std::string yolYok = "Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\dovel.sqlite).";
    // Blanks and a pair of quotes are both stripped before the path is judged, so each of these
    // amounts to no path at all. A value that is not text gets the same answer.
    for (auto yol : {"", "   ", "\"\"", " \"\" "})
        EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", yol}}), json({{"ok", false}, {"mesaj", yolYok}})) << yol;
    EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", 5}}), json({{"ok", false}, {"mesaj", yolYok}}));

    ASSERT_FALSE(dosyaYaz(veri / "metin.txt", "bu bir veritabanı değil, uzunca bir metin"));
    // The setup is checked before the file's content: this text file is no database, yet the
    // answer speaks of the missing setup. After kur() the same file is refused for what it holds.
    EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", veri / "metin.txt"}})["mesaj"],
              "Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.");

    kur();
    const std::string degil = "Seçilen dosya bir SQLite veritabanı değil.";
    // Files shorter than the 16-byte header must be refused as well, even when what they hold
    // agrees with its beginning.
    ASSERT_FALSE(dosyaYaz(veri / "kisa", "SQLite"));
    ASSERT_FALSE(dosyaYaz(veri / "on-bes", "SQLite format"));
    EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", veri / "metin.txt"}}), json({{"ok", false}, {"mesaj", degil}}));
    EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", veri / "kisa"}})["mesaj"], degil);
    EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", veri / "on-bes"}})["mesaj"], degil);
    // Pasted with quotes and blanks around it, the path is still found.
    EXPECT_EQ(islemAlan("/veri-aktar", json{{"yol", "  \"" + veri / "metin.txt" + "\"  "}})["mesaj"], degil);

    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "yok.sqlite"}});
    EXPECT_EQ(y["ok"], false);
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Dosya açılamadı: ", 0), 0u) << y["mesaj"];
    EXPECT_TRUE(oncekiKopyalar().empty());
}

TEST_F(KonsolIslemTest, VeriAktarCanliVeriYoksaDegistirmez) {
    servisDonemi(true);
    kur();
    // The source passes the header check, but there is no live database to back up. Without that
    // backup the import must end before it writes anything, so no live file may appear.
    ASSERT_FALSE(dosyaYaz(veri / "eski.sqlite", sqliteBasi + "YENI"));
    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "eski.sqlite"}});
    EXPECT_EQ(y["ok"], false);
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Mevcut veri yedeklenemedi: ", 0), 0u) << y["mesaj"];
    EXPECT_FALSE(varMi(canli()));
    EXPECT_EQ(dosyaOku(veri / "eski.sqlite").value_or(""), sqliteBasi + "YENI");
}

TEST_F(KonsolIslemTest, VeriAktarIkinciKopyaOlmazsaGeriDoner) {
    servisDonemi(true);
    kur();
    ASSERT_FALSE(dosyaYaz(canli(), sqliteBasi + "ESKI"));
    ASSERT_FALSE(dosyaYaz(veri / "eski.sqlite", sqliteBasi + "YENI"));
    // The copy over the live file cannot make its temporary file.
    ASSERT_FALSE(klasorOlustur(canli() + ".kopya"));
    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "eski.sqlite"}});
    EXPECT_EQ(y["ok"], false);
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Aktarım başarısız, eski hâline döndürüldü: ", 0), 0u) << y["mesaj"];
    EXPECT_EQ(dosyaOku(canli()).value_or(""), sqliteBasi + "ESKI");
    // The backup stays on disk after the failed import, holding the old content.
    auto kopyalar = oncekiKopyalar();
    ASSERT_EQ(kopyalar.size(), 1u);
    EXPECT_EQ(dosyaOku(kopyalar[0]).value_or(""), sqliteBasi + "ESKI");
}

TEST_F(KonsolIslemTest, VeriAktarProgramAcikkenReddedilir) {
    servisDonemi(true);
    kur();
    ASSERT_FALSE(dosyaYaz(canli(), sqliteBasi + "ESKI"));
    ASSERT_FALSE(dosyaYaz(veri / "eski.sqlite", sqliteBasi + "YENI"));
    // The console asks the fixture's baskaOrnek hook, which reads this flag, so no second program
    // has to be started.
    programAcik = true;
    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "eski.sqlite"}});
    EXPECT_EQ(y, json({{"ok", false},
                       {"mesaj", urun().Ad + " açıkken eski veri aktarılamaz. Önce programı kapatın, ardından "
                                             "aktarımı yeniden başlatın."}}));
    EXPECT_EQ(dosyaOku(canli()).value_or(""), sqliteBasi + "ESKI");
    // The refusal comes before the backup, so repeated attempts do not fill the folder with
    // copies.
    EXPECT_TRUE(oncekiKopyalar().empty());

    // Once it has ended the import runs.
    programAcik = false;
    y = islemAlan("/veri-aktar", json{{"yol", veri / "eski.sqlite"}});
    // Only the file is compared. The header followed by "YENI" is no real database, so the
    // answer's "ok" depends on more than the copy.
    EXPECT_EQ(dosyaOku(canli()).value_or(""), sqliteBasi + "YENI") << y;
}

TEST_F(KonsolIslemTest, VeriAktarCanliyiDegistirir) {
    servisDonemi(true);
    kur();
    ASSERT_FALSE(dosyaYaz(canli(), sqliteBasi + "ESKI"));
    // These side files belong to the old database. Left beside the new one, SQLite could take them
    // for its own and mix old pages into the imported data.
    ASSERT_FALSE(dosyaYaz(canli() + "-wal", "gunluk"));
    ASSERT_FALSE(dosyaYaz(canli() + "-shm", "paylasim"));
    ASSERT_FALSE(dosyaYaz(veri / "eski kurulum.sqlite", sqliteBasi + "YENI"));

    auto y = islemAlan("/veri-aktar", json{{"yol", veri / "eski kurulum.sqlite"}});
    auto kopyalar = oncekiKopyalar();
    ASSERT_EQ(kopyalar.size(), 1u);
    // Compares the length only, as the time stamp in the name changes with each run.
    EXPECT_EQ(dosyaAdi(kopyalar[0]).size(), std::string("aktarim-oncesi-20250307-143005.sqlite").size());
    std::string mesaj = y["mesaj"];
    // The first line reports the import and the rest reports the database check, which depends on
    // PHP. If there were no line feed, npos + 1 would wrap to 0 and the empty text would fail the
    // comparison.
    EXPECT_EQ(mesaj.substr(0, mesaj.find('\n') + 1),
              "Eski veri aktarıldı. Önceki veri yedeklendi: " + kopyalar[0] + "\n");
    EXPECT_EQ(dosyaOku(canli()).value_or(""), sqliteBasi + "YENI");
    EXPECT_EQ(dosyaOku(kopyalar[0]).value_or(""), sqliteBasi + "ESKI");
    EXPECT_FALSE(varMi(canli() + "-wal"));
    EXPECT_FALSE(varMi(canli() + "-shm"));
    EXPECT_FALSE(varMi(canli() + ".kopya"));
    EXPECT_EQ(dosyaOku(veri / "eski kurulum.sqlite").value_or(""), sqliteBasi + "YENI");

    std::string gunlukMetni = dosyaOku(sonGunluk(yolBirlestir(veriKlasoru, "gunluk"))).value_or("");
    // The / that joins a folder and a name binds tighter than +, so the path is complete before
    // the text around it is added.
    EXPECT_NE(gunlukMetni.find("SERVİS eski veri aktardı: " + veri / "eski kurulum.sqlite" + " (önceki yedek " +
                               kopyalar[0] + ")\n"),
              std::string::npos)
        << gunlukMetni;
}

TEST(KonsolDosyaKopyasi, YaTamamiYaEskisi) {
    GeciciKlasor k;
    std::string buyuk;
    // Mixing the index into each byte keeps the 3 MiB from being one repeated value, which would
    // hide blocks copied in the wrong place.
    for (size_t i = 0; i < (3u << 20); ++i) buyuk.push_back(static_cast<char>((i * 2654435761u) >> 13));
    ASSERT_FALSE(dosyaYaz(k / "kaynak", buyuk));
    ASSERT_FALSE(dosyaYaz(k / "hedef", "eski"));
    EXPECT_FALSE(dosyaKopyala(k / "kaynak", k / "hedef"));
    EXPECT_EQ(dosyaOku(k / "hedef").value_or(""), buyuk);
    EXPECT_FALSE(varMi(k / "hedef.kopya"));

    // The next two failures, a missing source and a folder in place of the temporary file, must
    // both leave the old target whole.
    ASSERT_FALSE(dosyaYaz(k / "hedef", "eski"));
    EXPECT_TRUE(dosyaKopyala(k / "yok", k / "hedef"));
    EXPECT_EQ(dosyaOku(k / "hedef").value_or(""), "eski");

    ASSERT_FALSE(klasorOlustur(k / "hedef.kopya"));
    EXPECT_TRUE(dosyaKopyala(k / "kaynak", k / "hedef"));
    EXPECT_EQ(dosyaOku(k / "hedef").value_or(""), "eski");

    ASSERT_FALSE(dosyaYaz(k / "bos", ""));
    EXPECT_FALSE(dosyaKopyala(k / "bos", k / "yeni"));
    // The fallback "x" tells a target that was never made from one that is rightly empty.
    EXPECT_EQ(dosyaOku(k / "yeni").value_or("x"), "");
}

// Counts code points, so "€😀" gives 2 for its seven bytes. Invalid input is counted, not refused:
// two stray bytes give 2 and a lead byte with nothing after it gives 1.
TEST(KonsolMetni, KarakterSayisi) {
    EXPECT_EQ(karakterSayisi("abc"), 3u);
    EXPECT_EQ(karakterSayisi("çğüşöı"), 6u);
    EXPECT_EQ(karakterSayisi("€😀"), 2u);
    EXPECT_EQ(karakterSayisi("\xff\xfe"), 2u);
    EXPECT_EQ(karakterSayisi("\xc3"), 1u);
    EXPECT_EQ(karakterSayisi(""), 0u);
}

}  // namespace
