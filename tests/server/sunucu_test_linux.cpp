// The server controller with Debian's real PHP and the sample hosted application.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/metin.hpp"
#include "server/sunucu_ortak.hpp"

using namespace std::chrono_literals;

void phpKur(const std::string& veri) {
    auto klasor = yolBirlestir(veri, "php");
    ASSERT_FALSE(klasorOlustur(klasor));
    std::error_code hk;
    std::filesystem::create_symlink("/usr/bin/php", fsYol(yolBirlestir(klasor, phpProgramAdi())), hk);
    ASSERT_FALSE(hk) << hk.message();
    ASSERT_FALSE(phpYolu().empty());
}

void cliBetigiYaz(const std::string& uygulama) {
    ASSERT_FALSE(klasorOlustur(yolBirlestir(uygulama, "cli")));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(uygulama, "cli", "masaustu.php"), R"php(<?php
$girdi = stream_get_contents(STDIN);
$islem = $argv[$argc - 1];
// Answers on stderr must never count.
fwrite(STDERR, "{\"ok\":true,\"mesaj\":\"standart hata\"}\n");
echo "Hazırlanıyor...\nBitti.\n";
switch ($islem) {
case 'yanki':
    $ortam = [];
    foreach (getenv() as $ad => $deger) {
        if (str_starts_with($ad, 'DOVEL_')) $ortam[$ad] = $deger;
    }
    $istek = json_decode($girdi);
    echo json_encode(['ok' => true, 'mesaj' => 'tamam', 'istek' => $istek ?? $girdi, 'argv' => $argv,
        'klasor' => getcwd(), 'ortam' => (object) $ortam, 'hata_log' => ini_get('error_log'),
        'goster' => ini_get('display_errors'), 'kaydet' => ini_get('log_errors')],
        JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES), "\n";
    exit(0);
case 'ret':
    echo '{"ok":false,"mesaj":"reddedildi","kod":7}', "\n";
    exit(4);
case 'bozuk':
    echo "cevap yok\n";
    exit(3);
case 'bosluklu':
    echo "{\"ok\":true,\"mesaj\":\"boşluklu\"}\r\n\r\n  \r\n";
    exit(0);
case 'dizi':
    echo "[1,2]\n";
    exit(0);
}
exit(0);
)php",
                          0644));
}

void disaridanOldur(long long pid) { ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0); }

namespace {

std::vector<std::string> procListesi(long long pid, const char* ad) {
    auto metin = dosyaOku(bicim("/proc/%d/%s", pid, ad)).value_or("");
    std::vector<std::string> o;
    size_t bas = 0;
    for (size_t i = 0; i < metin.size(); ++i)
        if (metin[i] == '\0') o.push_back(metin.substr(bas, i - bas)), bas = i + 1;
    return o;
}

std::string procBaglanti(long long pid, const std::string& ad) {
    std::error_code hk;
    return yolMetni(std::filesystem::read_symlink(fsYol(bicim("/proc/%d/%s", pid, ad)), hk));
}

bool yasiyor(long long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

TEST_F(YerelSunucuTest, SabitPortVeMesgulkenHatirlananPort) {
    ortamAyarla("QUORVIN_UYGULAMA", kaynakYolu("uygulama"));
    phpKur(veri.yol());
    if (!Dinleyici::dinle("127.0.0.1", 47811)) GTEST_SKIP() << "port 47811 is taken by another program here";

    auto a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, "http://127.0.0.1:47811/");
    EXPECT_EQ(dosyaOku(durumDosyasi()).value_or("").find("port"), std::string::npos)
        << "a free fixed port is not stored";
    yerelSunucu.durdur();

    auto tutucu = Dinleyici::dinle("127.0.0.1", 47811);
    ASSERT_TRUE(tutucu);
    a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    int yedek = durumOku().Port;
    EXPECT_GT(yedek, 0);
    EXPECT_NE(yedek, 47811);
    EXPECT_EQ(*a, bicim("http://127.0.0.1:%d/", yedek));
    EXPECT_TRUE(yerelSunucu.calisiyor());
    yerelSunucu.durdur();

    // Once remembered, the other port is preferred even with the fixed one free again.
    tutucu->kapat();
    a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, bicim("http://127.0.0.1:%d/", yedek));
}

TEST_F(YerelSunucuTest, SunucuSureciKomutSatiriKlasoruOrtamiVeAkislari) {
    const auto app = kaynakYolu("uygulama");
    ortamAyarla("QUORVIN_UYGULAMA", app);
    ortamAyarla("DOVEL_URUN", "yanlis");
    phpKur(veri.yol());
    int p = sakinPort();
    portSakla(p);

    auto a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    auto pid = yerelSunucu.surecKimligi();

    auto argv = procListesi(pid, "cmdline");
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()),
              (std::vector<std::string>{"-d", "display_errors=0", "-d", "log_errors=1", "-d",
                                        "error_log=" + yolBirlestir(veri.yol(), "depo", "logs", "php-hata.log"), "-S",
                                        bicim("127.0.0.1:%d", p), yolBirlestir(app, "dovel-router.php")}));
    std::error_code hk;
    EXPECT_TRUE(std::filesystem::equivalent(fsYol(procBaglanti(pid, "cwd")), fsYol(app), hk));
    for (const char* fd : {"fd/0", "fd/1", "fd/2"}) EXPECT_EQ(procBaglanti(pid, fd), "/dev/null") << fd;

    auto ortam = procListesi(pid, "environ");
    auto var = [&](const std::string& g) { return std::count(ortam.begin(), ortam.end(), g); };
    EXPECT_EQ(var("DOVEL_CONFIG=" + yolBirlestir(veri.yol(), "config.php")), 1);
    EXPECT_EQ(var("DOVEL_DEPO=" + yolBirlestir(veri.yol(), "depo")), 1);
    EXPECT_EQ(var("DOVEL_URUN=nakro"), 1);
    EXPECT_EQ(var("DOVEL_URUN=yanlis"), 0);
    EXPECT_EQ(var("DOVEL_MASAUSTU_SURUM=2.2.0"), 1);
    EXPECT_TRUE(std::none_of(ortam.begin(), ortam.end(), [](auto& g) { return basliyor(g, "DOVEL_SERVIS="); }));

    // The router of the hosted application serves its static files.
    auto cevap = httpIste(p, "/statik/stil.css");
    EXPECT_NE(cevap.find(" 200 "), std::string::npos) << cevap.substr(0, 200);

    // The sign-in period is asked at each start.
    yerelSunucu.servisAcikMiAyarla([] { return true; });
    a = yerelSunucu.baslat(true);
    ASSERT_TRUE(a) << a.error().metin;
    ortam = procListesi(yerelSunucu.surecKimligi(), "environ");
    EXPECT_EQ(var("DOVEL_SERVIS=1"), 1);
}

TEST_F(YerelSunucuTest, CliPhpAyarlariniAlir) {
    phpKur(veri.yol());
    cliBetigiYaz(uygulama.yol());
    auto c = yerelSunucu.cli("yanki", json::object());
    EXPECT_EQ(c.value("hata_log", ""), yolBirlestir(veri.yol(), "depo", "logs", "php-hata.log"));
    EXPECT_EQ(c.value("goster", ""), "0");
    EXPECT_EQ(c.value("kaydet", ""), "1");
}

// A stand-in for a PHP that hangs before it listens: real PHP always gets ready in time.
TEST_F(YerelSunucuTest, HazirOlmayanSunucu) {
    auto pidDosyasi = veri / "asili.pid";
    ortamAyarla("PHP_ASILI_PID", pidDosyasi);
    ASSERT_FALSE(klasorOlustur(veri / "php"));
    auto betik = yolBirlestir(veri.yol(), "php", phpProgramAdi());
    ASSERT_FALSE(dosyaYaz(betik, "#!/bin/sh\necho $$ > \"$PHP_ASILI_PID\"\nexec sleep 60\n", 0755));
    portSakla(sakinPort());
    auto pidOku = [&] { return std::atoll(kirp(dosyaOku(pidDosyasi).value_or("0")).c_str()); };

    // The readiness wait is the setting's whole time (10 s in the product).
    SunucuAyari ayari = varsayilanSunucuAyari();
    ASSERT_EQ(ayari.hazirlikSuresi, std::chrono::seconds(10));
    ayari.hazirlikSuresi = 400ms;
    Sunucu sunucu(ayari);

    // The first start: the process must not outlive the failure.
    auto t0 = std::chrono::steady_clock::now();
    auto a = sunucu.baslat(false);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().metin, "Yerel sunucu başlatılamadı");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 390ms);
    auto pid = pidOku();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(yasiyor(pid));
    EXPECT_EQ(sunucu.surecKimligi(), 0);

    // A restart leaves it recorded and running; the next check or stop deals with it.
    dosyaSil(pidDosyasi);
    a = sunucu.baslat(true);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().metin, "Yerel sunucu başlatılamadı");
    pid = pidOku();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sunucu.surecKimligi(), pid);
    EXPECT_TRUE(yasiyor(pid));
    EXPECT_FALSE(sunucu.bitisDurumu());
    EXPECT_FALSE(sunucu.calisiyor());
    sunucu.durdur();
    EXPECT_FALSE(yasiyor(pid));
    ortamSil("PHP_ASILI_PID");
}

// The program is ending (its window closed) while a restart waits for a server that never gets
// ready: the wait ends at once.
TEST_F(YerelSunucuTest, VazgecilenHazirlikBeklemesiHemenBiter) {
    ASSERT_FALSE(klasorOlustur(veri / "php"));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(veri.yol(), "php", phpProgramAdi()), "#!/bin/sh\nexec sleep 60\n", 0755));
    portSakla(sakinPort());
    Sinyal vazgec;
    std::thread kapatici([&] {
        std::this_thread::sleep_for(300ms);
        vazgec.kapat();
    });
    auto t0 = std::chrono::steady_clock::now();
    auto a = yerelSunucu.baslat(true, &vazgec);
    auto gecen = std::chrono::steady_clock::now() - t0;
    kapatici.join();
    ASSERT_FALSE(a);
    EXPECT_LT(gecen, 1500ms);
    auto pid = yerelSunucu.surecKimligi();
    EXPECT_TRUE(yasiyor(pid));
    yerelSunucu.durdur();
    EXPECT_FALSE(yasiyor(pid));
}

// A hung command of the hosted application is killed after the limit and answered clearly.
TEST_F(YerelSunucuTest, AsiliCliSureSonundaOldurulur) {
    phpKur(veri.yol());
    ASSERT_FALSE(klasorOlustur(uygulama / "cli"));
    ASSERT_FALSE(dosyaYaz(uygulama / "cli/masaustu.php",
                          "<?php file_put_contents(getenv('DOVEL_DEPO') . '/../cli.pid', getmypid()); sleep(60);\n"));
    auto ayar = varsayilanSunucuAyari();
    ayar.cliSuresi = 700ms;
    Sunucu sunucu(ayar);
    auto t0 = std::chrono::steady_clock::now();
    auto c = sunucu.cli("yedek", json{{"hedef", "x"}});
    auto gecen = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(c, json({{"ok", false}, {"mesaj", "İşlem zaman aşımına uğradı; komut durduruldu."}}));
    EXPECT_GE(gecen, 700ms);
    EXPECT_LT(gecen, 3s);
    auto pid = std::atoll(dosyaOku(veri / "cli.pid").value_or("0").c_str());
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(yasiyor(pid));
}

TEST_F(YerelSunucuTest, OrnekUygulamaninKomutlariGercekVeritabaniyla) {
    ortamAyarla("QUORVIN_UYGULAMA", kaynakYolu("uygulama"));
    phpKur(veri.yol());
    const json kurulum = {{"kip", "masaustu"},
                          {"urun", "nakro"},
                          {"firma", "Deneme Market"},
                          {"ad", "Ayşe Yılmaz"},
                          {"eposta", "ayse@example.com"},
                          {"parola", "gizli-parola-1"},
                          {"telefon", "0212 555 00 00"}};
    const auto vt = yolBirlestir(depoKlasoru(), "dovel.sqlite");

    // The setup prints progress lines before its answer.
    auto c = yerelSunucu.cli("kur", kurulum);
    ASSERT_EQ(c.value("ok", false), true) << c.dump();
    EXPECT_TRUE(varMi(configDosyasi()));
    EXPECT_TRUE(varMi(vt));

    // A refusal ends with a non-zero status; the application's own answer still comes through.
    c = yerelSunucu.cli("kur", kurulum);
    EXPECT_EQ(c.value("ok", true), false);
    EXPECT_FALSE(c.value("mesaj", "").empty());
    EXPECT_FALSE(basliyor(c.value("mesaj", ""), "İşlem başarısız")) << c.dump();

    const auto hedef = yolBirlestir(veriKlasoru, "yedekler", "deneme.sqlite");
    c = yerelSunucu.cli("yedek", json{{"hedef", hedef}});
    ASSERT_EQ(c.value("ok", false), true) << c.dump();
    auto boyut = dosyaBoyutu(hedef);
    ASSERT_TRUE(boyut);
    EXPECT_GT(*boyut, 0u);

    c = yerelSunucu.cli("vt-denetle", json::object());
    EXPECT_EQ(c.value("ok", false), true) << c.dump();

    ASSERT_FALSE(dosyaYaz(vt, std::string(8192, 'x'), 0600));
    c = yerelSunucu.cli("vt-denetle", json::object());
    EXPECT_EQ(c.value("ok", true), false) << c.dump();
    EXPECT_FALSE(c.value("mesaj", "").empty());
}

}  // namespace
