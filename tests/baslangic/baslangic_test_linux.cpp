// Linux: permission modes, the per-user lock, the data root and PHP on PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "baslangic/calistirma.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "ortak/masaustu_ortami.hpp"
#include "ortak/ortam_korumasi.hpp"

using namespace std::chrono_literals;

namespace {

// Permission bits including setuid, setgid and sticky. A failed stat gives 0xFFFF, which the 07777
// mask can never yield (its largest value is 0xFFF), so comparing the result with 0700 or 0600
// fails for an absent path.
unsigned mod(const std::string& yol) {
    struct stat st {};
    if (::stat(yol.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

// Points the child at tmp/calisma, the same runtime folder that kilitYolu uses; only so do a lock
// held by the test and the one the child tries meet. Without a browser, a child that becomes first
// instance ends by itself and urunCalistir can return.
std::vector<std::string> ortam(const GeciciKlasor& tmp, const std::string& veri, std::vector<std::string> ekler = {}) {
    std::vector<std::string> e = {"QUORVIN_VERI=" + veri, "QUORVIN_TEST_MESAJ=" + tmp / "mesaj.txt",
                                  "XDG_RUNTIME_DIR=" + tmp / "calisma"};
    for (auto& y : tarayicisizOrtam(tmp)) e.push_back(y);
    e.insert(e.end(), ekler.begin(), ekler.end());
    return urunOrtami(e);
}

TEST(LinuxModlar, KlasorlerVeDosyalarYalnizKullanicinin) {
    GeciciKlasor tmp;
    ASSERT_FALSE(klasorOlustur(tmp / "calisma"));
    auto veri = tmp / "veri";
    auto eskiMaske = ::umask(0);  // the modes must not depend on the caller's mask
    // The child inherits the mask of 0, which filters nothing: a folder made with a plain 0777
    // would show up as 0777 below, so 0700 has to be asked for by the program itself.
    auto c = urunCalistir("nakro", {"--servis"}, ortam(tmp, veri));
    ::umask(eskiMaske);
    EXPECT_EQ(c.cikisKodu, 0);
    for (const char* alt : {"", "depo", "yedekler", "gunluk"}) EXPECT_EQ(mod(yolBirlestir(veri, alt)), 0700u) << alt;
    auto loglar = desenBul(yolBirlestir(veri, "gunluk"), "*.log");
    ASSERT_EQ(loglar.size(), 1u);
    EXPECT_EQ(mod(loglar[0]), 0600u);

    // durumYaz takes no path and writes under the global veriKlasoru. The checks up to the restore
    // are EXPECT, not ASSERT, so that a failure still reaches it.
    auto eskiVeri = veriKlasoru;
    veriKlasoru = veri;
    Durum d;
    d.Port = 1;
    EXPECT_FALSE(durumYaz(d));
    EXPECT_EQ(mod(yolBirlestir(veri, "durum.json")), 0600u);
    veriKlasoru = eskiVeri;
}

// The lock file of a product and data folder, as a program with that folder names it.
std::string kilitYolu(const GeciciKlasor& tmp, const char* kod, const std::string& veri) {
    // tekOrnekAdi has no parameters: the name follows from XDG_RUNTIME_DIR, urunKodu and
    // veriKlasoru, so all three must be in place before the call. The two globals are put back
    // before returning, as later code in this process reads them too.
    OrtamKorumasi koru({"XDG_RUNTIME_DIR"});
    ortamAyarla("XDG_RUNTIME_DIR", tmp / "calisma");
    auto eskiKod = urunKodu;
    auto eskiVeri = veriKlasoru;
    urunKodu = kod;
    veriKlasoru = veri;
    auto yol = tekOrnekAdi();
    urunKodu = eskiKod;
    veriKlasoru = eskiVeri;
    return yol;
}

TEST(LinuxTekOrnek, KilitKullanicininCalismaKlasorunde) {
    GeciciKlasor tmp;
    ASSERT_FALSE(klasorOlustur(tmp / "calisma"));
    auto veri = tmp / "veri";
    ASSERT_FALSE(klasorOlustur(veri));
    auto yol = kilitYolu(tmp, "lunet", veri);
    // rfind with position 0 is a "starts with" test; the rest of the name depends on the data
    // folder and is left open.
    EXPECT_EQ(yol.rfind(tmp / "calisma/quorvin-lunet-", 0), 0u) << yol;
    EXPECT_EQ(yol, kilitYolu(tmp, "lunet", tmp / "calisma/../veri")) << "the same folder by another path";
    // Holding the product's lock makes the next start a second instance.
    int fd = ::open(yol.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // LOCK_NB turns an already held lock into a failed assertion instead of a test that hangs.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto c = urunCalistir("lunet", {}, ortam(tmp, veri));
    EXPECT_EQ(c.cikisKodu, 0);
    // The request stays on disk to be read here because the test only holds the lock; no running
    // copy picks it up.
    EXPECT_EQ(dosyaOku(yolBirlestir(veri, "one.istek")).value_or("<yok>"), "1");
    EXPECT_EQ(mod(yolBirlestir(veri, "one.istek")), 0600u);
    EXPECT_TRUE(gunlukSatirlari(veri).empty());

    c = urunCalistir("lunet", {"mailto:x@y.z"}, ortam(tmp, veri));
    EXPECT_EQ(mod(yolBirlestir(veri, "mailto.istek")), 0600u);

    // Another product's lock is another file.
    auto baslangiclar = [&] {
        // Counts start lines of every product, since all that use this data folder share its log:
        // 0 while the lock turns lunet away, 1 after nakro, 2 once lunet itself may start.
        size_t n = 0;
        for (const auto& s : gunlukSatirlari(veri)) n += s.find(" başlatıldı (") != std::string::npos;
        return n;
    };
    c = urunCalistir("nakro", {}, ortam(tmp, veri));
    EXPECT_EQ(baslangiclar(), 1u);

    // A start with another data folder is an instance of its own: its request would land in a
    // folder that the running copy does not watch.
    auto ikinci = tmp / "veri2";
    c = urunCalistir("lunet", {"mailto:a@b.c"}, ortam(tmp, ikinci));
    EXPECT_FALSE(varMi(yolBirlestir(ikinci, "mailto.istek")));
    EXPECT_EQ(gunlukSatirlari(ikinci).empty(), false) << "it ran as a first instance";

    ::close(fd);
    // The flock goes with the descriptor while the test leaves the lock file in place: the held
    // lock decides, not the file's existence.
    c = urunCalistir("lunet", {}, ortam(tmp, veri));
    EXPECT_EQ(baslangiclar(), 2u) << "a released lock lets the product start";
}

TEST(LinuxTekOrnek, BaskaOrnekVarKendiKilidiniSaymaz) {
    GeciciKlasor tmp;
    OrtamKorumasi koru({"XDG_RUNTIME_DIR"});
    ASSERT_FALSE(klasorOlustur(tmp / "calisma"));
    // Set in this process, because baskaOrnekVar and tekOrnek run here; the holder must use the
    // same folder or the probe would look at another lock file.
    ortamAyarla("XDG_RUNTIME_DIR", tmp / "calisma");
    EXPECT_FALSE(baskaOrnekVar());
    // A real first instance in another process.
    SurecAyar a;
    a.program = fiksturYolu("ornek_tutucu");
    a.ciktiYakala = true;
    auto tutucu = surecBaslat(a);
    ASSERT_TRUE(tutucu) << tutucu.error().metin;
    // Polled, as the holder needs a moment after its start to take the lock.
    EXPECT_TRUE(bekleKadar([] { return baskaOrnekVar(); }, 10s)) << (*tutucu)->cikti();
    EXPECT_FALSE(tekOrnek());
    (*tutucu)->oldur();
    (*tutucu)->bekle();
    // Holds only after the wait above: the kernel drops the lock when the killed process is really
    // gone, not when the signal is sent.
    EXPECT_FALSE(baskaOrnekVar());
    // This process's own guard is no other instance.
    EXPECT_TRUE(tekOrnek());
    EXPECT_FALSE(baskaOrnekVar());
}

TEST(LinuxMesaj, MasaustuYoksaStandartHatada) {
    GeciciKlasor tmp;
    // A regular file where a parent folder is needed makes creating the data folder fail, whatever
    // rights the test runs with.
    ASSERT_FALSE(dosyaYaz(tmp / "dosya", "x"));
    auto a = urunAyari(
        "ravik", {},
        urunOrtami({"QUORVIN_VERI=" + tmp / "dosya/veri"}, {"QUORVIN_TEST_MESAJ", "DISPLAY", "WAYLAND_DISPLAY"}));
    // urunAyari captures standard output only, and the message is expected on standard error.
    a.hataYakala = true;
    auto s = komutCalistir(a);
    ASSERT_TRUE(s) << s.error().mesaj();
    EXPECT_EQ(s->cikisKodu, 1);
    EXPECT_EQ(s->cikti, "");
    EXPECT_EQ(s->hataCikti.rfind("RAVIK Kasa: Veri klasörü hazırlanamadı: ", 0), 0u) << s->hataCikti;
}

// With a display the box is a GTK dialog of the program itself: its title, the product's name,
// reaches the window manager as proper UTF-8 and Enter closes it.
TEST(LinuxMesaj, MasaustundeGtkKutusuUrunAdiyla) {
    std::string neden;
    if (masaustu::hazirla(&neden) != masaustu::Hazirlik::hazir) GTEST_SKIP() << "masaüstü kurulamadı: " << neden;
    GeciciKlasor tmp;
    ASSERT_FALSE(dosyaYaz(tmp / "dosya", "x"));
    auto a = urunAyari("dovel", {},
                       urunOrtami({"QUORVIN_VERI=" + tmp / "dosya/veri", "DISPLAY=" + ortamDegeri("DISPLAY"),
                                   "XDG_RUNTIME_DIR=" + tmp.yol()},
                                  {"QUORVIN_TEST_MESAJ"}));
    a.hataYakala = true;
    // Started without waiting: the box blocks the program until it is closed, so urunCalistir
    // would not return before the key press below.
    auto s = surecBaslat(a);
    ASSERT_TRUE(s) << s.error().mesaj();
    std::vector<std::string> l;
    // Ends at the first match or after 10 s; on a timeout the list is still empty and the size
    // check stops the test before l[0] is read.
    for (auto son = std::chrono::steady_clock::now() + 10s; l.empty() && std::chrono::steady_clock::now() < son;) {
        std::this_thread::sleep_for(100ms);
        l = masaustu::pencereler("^DOVEL Masaüstü$");
    }
    ASSERT_EQ(l.size(), 1u) << "no box with the product's name";
    EXPECT_TRUE((*s)->calisiyorMu()) << "the program waits for the box";
    // The box must have the focus before the key is sent, or Return would go to another window.
    masaustu::komut({"xdotool", "windowactivate", "--sync", l[0]});
    masaustu::komut({"xdotool", "key", "Return"});
    auto h = (*s)->bekle();
    EXPECT_EQ((*s)->cikisKodu(), 1);
    EXPECT_EQ((*s)->hataCikti(), "") << "the box, not the standard error line";
}

class LinuxOrtam : public ::testing::Test {
protected:
    // Names each variable the tests of this fixture change; a test that touches another one must
    // add it here.
    OrtamKorumasi koruma{"LOCALAPPDATA", "XDG_DATA_HOME", "HOME", "PATH"};
    GeciciKlasor tmp;
};

TEST_F(LinuxOrtam, VeriKoku) {
    // All three sources are set at first and then taken away one by one, so each check shows which
    // one wins over those left.
    ortamAyarla("HOME", tmp / "ev");
    ortamAyarla("XDG_DATA_HOME", tmp / "xdg");
    ortamAyarla("LOCALAPPDATA", tmp / "yerel");
    EXPECT_EQ(veriKoku(), tmp / "yerel");
    // An empty value counts as unset, and the search moves on to XDG_DATA_HOME.
    ortamAyarla("LOCALAPPDATA", "");
    EXPECT_EQ(veriKoku(), tmp / "xdg");
    ortamSil("XDG_DATA_HOME");
    EXPECT_EQ(veriKoku(), tmp / "ev/.local/share");
}

TEST_F(LinuxOrtam, PhpSonOlarakYoldaAranir) {
    programKlasoru = tmp / "program";
    veriKlasoru = tmp / "veri";
    ASSERT_FALSE(klasorOlustur(tmp / "bin"));
    ortamAyarla("PATH", tmp / "bos");
    EXPECT_EQ(phpYolu(), "") << "PHP is not ready";
    ASSERT_FALSE(dosyaYaz(tmp / "bin/php", "#!/bin/sh\n", 0755));
    // The first entry does not exist; the search has to pass over it and go on to the second.
    ortamAyarla("PATH", tmp / "bos" + ":" + tmp / "bin");
    EXPECT_EQ(phpYolu(), tmp / "bin/php");
    ASSERT_FALSE(klasorOlustur(tmp / "program/php"));
    ASSERT_FALSE(dosyaYaz(tmp / "program/php/php", "", 0755));
    // bin/php is still on PATH here, so this shows that the copy in the program folder comes
    // first.
    EXPECT_EQ(phpYolu(), tmp / "program/php/php");
}

TEST(LinuxIsletimAdi, OsReleaseGuzelAdi) {
    auto m = dosyaOku("/etc/os-release");
    if (!m) m = dosyaOku("/usr/lib/os-release");
    std::string ad;
    // "PRETTY_NAME=" has 12 characters, hence substr(12); with no break, the last such line wins.
    for (const auto& s : bol(m.value_or(""), '\n'))
        if (basliyor(s, "PRETTY_NAME=")) ad = s.substr(12);
    // Strips one pair of quotes: "Ab" with its quotes has size 4, and substr(1, 2) leaves Ab. The
    // size check keeps a lone quote from making the length wrap around.
    if (ad.size() >= 2 && (ad[0] == '"' || ad[0] == '\'')) ad = ad.substr(1, ad.size() - 2);
    EXPECT_EQ(isletimAdi(), isletimAdiBicimle(ad, "Linux"));
    EXPECT_NE(isletimAdi(), "Linux x64") << "this machine has an os-release";
}

}  // namespace
