// The portable rules of the port list and the line settings, on both builds.
#include "bridge/seri.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge/seri_ic.hpp"

namespace {

// The converter words must win over the plain "serial": "\Device\ProlificSerial0" contains both
// once lowered and still has to come out as a USB converter, while "\Device\Serial0" is the
// computer's own port.
TEST(SeriKurallari, AciklamaSurucuYolununKucukHarfliHalindenSecilir) {
    struct {
        const char* yol;
        const char* aciklama;
    } durumlar[] = {
        {"\\Device\\USBSER000", "USB-seri dönüştürücü (terazi olabilir)"},
        {"\\Device\\VCP0", "USB-seri dönüştürücü (terazi olabilir)"},  // lowered before the test
        {"\\Device\\ProlificSerial0", "USB-seri dönüştürücü (terazi olabilir)"},
        {"\\Device\\Silabser0", "USB-seri dönüştürücü (terazi olabilir)"},
        {"\\Device\\CH341SER_A64", "USB-seri dönüştürücü (terazi olabilir)"},
        {"\\Device\\Serial0", "Bilgisayarın seri portu"},
        {"\\Device\\Modem3", "Seri port"},
        {"", "Seri port"},
        // Linux driver names, with the Windows word of the drivers named differently there.
        {"ftdi_sio", "USB-seri dönüştürücü (terazi olabilir)"},
        {"serial", "Bilgisayarın seri portu"},
        {"", "Seri port"},
    };
    for (auto& d : durumlar) EXPECT_EQ(seriAciklama(d.yol), d.aciklama) << d.yol;
    // These Linux names go through linuxSurucuMetni first, which gives seriAciklama a text it
    // recognises; "ftdi_sio" and "serial" in the table above match without that step.
    for (const char* s : {"cdc_acm", "cp210x", "pl2303", "ch341-uart"})
        EXPECT_EQ(seriAciklama(linuxSurucuMetni(s)), "USB-seri dönüştürücü (terazi olabilir)") << s;
    EXPECT_EQ(seriAciklama(linuxSurucuMetni("")), "Seri port");
}

// Plain byte order would put COM10 between COM1 and COM2; comparing lengths first moves its five
// characters behind all the four-character names.
TEST(SeriKurallari, SiralamaOnceUzunlukSonraBaytlar) {
    std::vector<SeriBilgi> l = {{"COM10", ""}, {"COM2", ""}, {"COM1", ""}, {"COM3", ""}};
    seriSirala(l);
    std::vector<std::string> adlar;
    for (auto& b : l) adlar.push_back(b.Ad);
    EXPECT_EQ(adlar, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM10"}));
}

// One to three digits must follow the prefix, in either case, with nothing before or after:
// "COM999" passes, while "COM", "COM1000" and "COM1 " fail.
TEST(SeriKurallari, AygitYolunaYalnizcaComVeRakamlarGider) {
    for (const char* ad : {"COM1", "com3", "Com7", "COM255", "COM999"}) EXPECT_TRUE(comAdiMi(ad)) << ad;
    for (const char* ad :
         {"COM", "COM1000", "COM1:", "COM1\\..\\..\\x", "COM1 ", "LPT1", "COMx", "XCOM1", "", "\\\\.\\COM1", "COM-1"})
        EXPECT_FALSE(comAdiMi(ad)) << ad;
}

// Values out of range fall back instead of failing. Data bits 5 to 8 are kept and 0, 4 and 9
// become 8; a stop value of 2 gives two stop bits, while 0, 1, 3 and 15 give one; an unknown
// parity word means none. So {4, 15, "EVEN"} ends as 8 bits, no parity, one stop bit.
TEST(SeriKurallari, HatAyarlari) {
    struct {
        int veri, dur;
        const char* parite;
        uint8_t beklenenVeri;
        Parite beklenenParite;
        bool ikiDurma;
    } durumlar[] = {
        {8, 1, "none", 8, Parite::Yok, false},  {7, 2, "even", 7, Parite::Cift, true},
        {5, 1, "odd", 5, Parite::Tek, false},   {9, 1, "", 8, Parite::Yok, false},
        {0, 3, "mark", 8, Parite::Yok, false},  {6, 0, "space", 6, Parite::Yok, false},
        {8, 1, "Odd", 8, Parite::Yok, false},  // the words are case-sensitive
        {4, 15, "EVEN", 8, Parite::Yok, false},
    };
    for (auto& d : durumlar) {
        auto h = hatAyari(19200, d.veri, d.dur, d.parite);
        EXPECT_EQ(h.baud, 19200u);
        EXPECT_EQ(h.veriBiti, d.beklenenVeri) << d.veri;
        EXPECT_EQ(h.parite, d.beklenenParite) << d.parite;
        EXPECT_EQ(h.ikiDurmaBiti, d.ikiDurma) << d.dur;
    }
}

TEST(SeriAc, GecersizAdlarAygitaUlasmaz) {
    for (const char* ad : {"LPT1", "COM1:", "COM1\\..\\..\\Windows\\win.ini", "/etc/passwd", "../../dev/zero", ""}) {
        auto p = seriAc(ad, 9600, 8, 1, "none");
        ASSERT_FALSE(p) << ad;
        EXPECT_EQ(p.error().metin, "geçersiz port") << ad;
    }
}

// The order of checks shows here: a scale's name is recognised before the rate is looked at, and
// the rate is refused before the port is opened. 1 << 40 would be 0 if cut to 32 bits, so the
// message must be built from the full 64-bit number.
TEST(SeriAc, KurulamayanHizSayfaninSayisiyla) {
    // Checked before the device on both systems, with the number as the page sent it.
    for (int64_t baud : {int64_t{-9600}, int64_t{0}, int64_t{1} << 40})
        EXPECT_EQ(seriAc("COM3", baud, 8, 1, "none").error().metin,
                  "baud hızı " + std::to_string(baud) + " bu sistemde kurulamaz");
    // A scale takes no line settings.
    EXPECT_EQ(seriAc("USB-TERAZI-77", -1, 8, 1, "none").error().metin,
              "terazi bulunamadı — USB kablosunu çıkarıp takın");
}

TEST(SeriAc, TeraziAdiHidTarafinaGider) {
    // No scale on this machine: the name goes to the scale side, which finds nothing.
    auto p = seriAc("USB-TERAZI-77", 9600, 8, 1, "none");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, "terazi bulunamadı — USB kablosunu çıkarıp takın");
    // The scale prefix is case-sensitive, unlike the COM names.
    EXPECT_FALSE(hidTeraziMi("usb-terazi-1"));
}

TEST(KullanimKapisi, KapatmaSonKullaniciyiBekler) {
    KullanimKapisi k;
    // Entered before the thread starts, so that kapat has a user to wait for.
    ASSERT_TRUE(k.gir());
    std::atomic<bool> cikti{false}, kapandi{false};
    std::atomic<int> uyandirma{0};
    std::thread t([&] {
        EXPECT_TRUE(k.kapat([&] { ++uyandirma; }));
        kapandi = true;
    });
    // Gives the thread time to reach kapat and wait there; the two checks below rely on the
    // closing having begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(kapandi);
    EXPECT_FALSE(k.gir());  // closing: no new user
    cikti = true;
    // Must come before the join: kapat returns only after the last user has left, so the thread
    // would otherwise never end.
    k.cik();
    t.join();
    EXPECT_TRUE(kapandi);
    EXPECT_GE(uyandirma, 1);  // woken again while the user stayed
    // Only the first close reports true; a repeated one gets false.
    EXPECT_FALSE(k.kapat(nullptr));
}

}  // namespace
