// Process control of the server on Windows, against the php_vekil stand-in (PHP for Windows
// cannot run here, and a Windows process under Wine cannot control a Linux one).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "core/dosya.hpp"
#include "core/json.hpp"
#include "server/sunucu_ortak.hpp"

using namespace std::chrono_literals;

// Copies the php_vekil fixture into the php folder under veri, with the name phpProgramAdi()
// gives, then checks that phpYolu() finds a program. The folder must exist before copy_file runs.
// A failed ASSERT ends only this helper, so the calling code still goes on.
void phpKur(const std::string& veri) {
    auto klasor = yolBirlestir(veri, "php");
    ASSERT_FALSE(klasorOlustur(klasor));
    std::error_code hk;
    std::filesystem::copy_file(fsYol(fiksturYolu("php_vekil")), fsYol(yolBirlestir(klasor, phpProgramAdi())), hk);
    ASSERT_FALSE(hk) << hk.message();
    ASSERT_FALSE(phpYolu().empty());
}

void cliBetigiYaz(const std::string& uygulama) {
    // The stand-in plays the operations itself; the file is there as in a real application.
    ASSERT_FALSE(klasorOlustur(yolBirlestir(uygulama, "cli")));
    ASSERT_FALSE(dosyaYaz(yolBirlestir(uygulama, "cli", "masaustu.php"), "<?php\n", 0644));
}

// The 9 becomes the exit code of the process, which the caller later reads back as "çıkış kodu 9".
// TerminateProcess does not wait for the process to end, so a caller has to poll for it.
void disaridanOldur(long long pid) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_TRUE(TerminateProcess(h, 9));
    CloseHandle(h);
}

namespace {

class YerelSunucuVekilTest : public YerelSunucuTest {
protected:
    std::string kayitDosyasi;
    void SetUp() override {
        YerelSunucuTest::SetUp();
        kayitDosyasi = veri / "vekil-kaydi.json";
        // Set before a test body starts a server, because a child receives its environment when it
        // is created. kayit() reads the file named here.
        ortamAyarla("PHP_VEKIL_KAYIT", kayitDosyasi);
        phpKur(veri.yol());
        ASSERT_FALSE(klasorOlustur(uygulama / "cli"));
    }
    void TearDown() override {
        // The base tears down first, while the variables are still set. PHP_VEKIL_DINLEME comes
        // from a single test and must be removed, or servers started by later tests in the same
        // process would inherit it.
        YerelSunucuTest::TearDown();
        ortamSil("PHP_VEKIL_KAYIT");
        ortamSil("PHP_VEKIL_DINLEME");
    }
    json kayit() {
        auto metin = dosyaOku(kayitDosyasi);
        // A missing or unparsable record gives an empty object, so a lookup such as value("pid",
        // 0LL) falls back to 0.
        if (!metin) return json::object();
        return jsonCoz(*metin).value_or(json::object());
    }
};

// Whether the process is still there (a handle of an ended process is signalled).
bool yasiyor(long long pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!h) return false;
    // A timeout of 0 only polls. Opening the process is not proof of life, since an ended one can
    // be opened while somebody still holds a handle to it.
    bool bitti = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return !bitti;
}

TEST_F(YerelSunucuVekilTest, GizliBaslarKomutSatiriKlasoruVeOrtamiDogru) {
    // A wrong value in the test's own environment: the child must still report "nakro" below, so
    // an inherited value has to be replaced.
    ortamAyarla("DOVEL_URUN", "yanlis");
    int p = sakinPort();
    portSakla(p);

    auto a = yerelSunucu.baslat(false);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, bicim("http://127.0.0.1:%d/", p));
    EXPECT_TRUE(yerelSunucu.calisiyor());
    auto k = kayit();
    EXPECT_EQ(k.value("pid", 0LL), yerelSunucu.surecKimligi());
    EXPECT_EQ(k["argv"], (json{"-d", "display_errors=0", "-d", "log_errors=1", "-d",
                               "error_log=" + yolBirlestir(veri.yol(), "depo", "logs", "php-hata.log"), "-S",
                               bicim("127.0.0.1:%d", p), yolBirlestir(uygulama.yol(), "dovel-router.php")}));
    std::error_code hk;
    // Compares the folders themselves, so two spellings of one path count as equal.
    EXPECT_TRUE(std::filesystem::equivalent(fsYol(k.value("klasor", "")), fsYol(uygulama.yol()), hk)) << k["klasor"];
    EXPECT_EQ(k["ortam"], (json{{"DOVEL_CONFIG", configDosyasi()},
                                {"DOVEL_DEPO", depoKlasoru()},
                                {"DOVEL_URUN", "nakro"},
                                {"DOVEL_MASAUSTU_SURUM", "2.2.0"}}));
    EXPECT_EQ(k.value("pencereGizli", false), true);
    for (const char* akis : {"girdi", "cikti", "hata"})
        EXPECT_NE(k.value(akis, ""), "boru") << akis << ": the test's pipes must not be inherited";
    EXPECT_NE(httpIste(p, "/").find(" 200 "), std::string::npos);
}

TEST_F(YerelSunucuVekilTest, BitisDurumuKaydedilir) {
    int p = sakinPort();
    portSakla(p);

    // Ends by itself with status 5.
    ASSERT_TRUE(yerelSunucu.baslat(false));
    httpIste(p, "/cik?kod=5");
    // The end is noticed some time after the request, so the test polls for up to 5 seconds.
    ASSERT_TRUE(bekleKadar([] { return yerelSunucu.bitisDurumu().has_value(); }, 5s));
    auto bitis = yerelSunucu.bitisDurumu();
    // The outer level says that an end was recorded, the inner one that it carries an error text.
    ASSERT_TRUE(*bitis);
    EXPECT_EQ((*bitis)->metin, "çıkış kodu 5");
    EXPECT_FALSE(yerelSunucu.calisiyor());

    // Killed from outside with status 9, then restarted on the same port.
    ASSERT_TRUE(yerelSunucu.baslat(true));
    disaridanOldur(yerelSunucu.surecKimligi());
    ASSERT_TRUE(bekleKadar([] { return yerelSunucu.bitisDurumu().has_value(); }, 5s));
    bitis = yerelSunucu.bitisDurumu();
    ASSERT_TRUE(*bitis);
    EXPECT_EQ((*bitis)->metin, "çıkış kodu 9");
    auto a = yerelSunucu.baslat(true);
    ASSERT_TRUE(a) << a.error().metin;
    EXPECT_EQ(*a, bicim("http://127.0.0.1:%d/", p));

    // A stop kills the running one and waits for it, so the port is free at once.
    auto pid = yerelSunucu.surecKimligi();
    yerelSunucu.durdur();
    EXPECT_FALSE(yasiyor(pid));
    EXPECT_TRUE(Dinleyici::dinle("127.0.0.1", p).has_value());
}

TEST_F(YerelSunucuVekilTest, HazirOlmayanIlkBaslatmaSureciOldurur) {
    ortamAyarla("PHP_VEKIL_DINLEME", "0");
    portSakla(sakinPort());

    auto a = yerelSunucu.baslat(false);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().metin, "Yerel sunucu başlatılamadı");
    // The pid comes from the child's own record, since surecKimligi() is 0 after the failed start.
    // The check for a pid above 0 matters: yasiyor(0) is false too and would pass without any
    // process.
    auto pid = kayit().value("pid", 0LL);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(yasiyor(pid));
    EXPECT_EQ(yerelSunucu.surecKimligi(), 0);
}

}  // namespace
