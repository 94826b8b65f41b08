// Scale reports, the line stream with its repeater, the scale table and report descriptors.
#include "bridge/hid.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "bridge/seri_ic.hpp"
#include "ortak/yardimci.hpp"
#include "sayac.hpp"

using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> rapor(uint8_t durum, uint8_t birim, int8_t us, uint16_t veri) {
    return {
        3, durum, birim, static_cast<uint8_t>(us), static_cast<uint8_t>(veri & 0xFF), static_cast<uint8_t>(veri >> 8)};
}

TEST(HidRapor, SatirTablosu) {
    struct {
        std::vector<uint8_t> r;
        const char* satir;
    } durumlar[] = {
        {rapor(4, 3, -3, 1234), "ST,GS,+    1.234kg"},
        {rapor(3, 12, -1, 25), "US,GS,+    1.134kg"},  // 2.5 lb
        {rapor(5, 2, 0, 120), "ST,GS,-    0.120kg"},
        {rapor(4, 2, 0, 1500), "ST,GS,+    1.500kg"},
        {rapor(2, 2, 0, 0), "ST,GS,+    0.000kg"},
        {rapor(4, 1, 0, 65535), "ST,GS,+    0.066kg"},   // milligram
        {rapor(4, 11, -1, 6452), "ST,GS,+   18.291kg"},  // 645.2 oz
        {rapor(4, 4, 0, 1000), "ST,GS,+    1.000kg"},    // carat has no factor: gram
        {rapor(9, 2, 0, 10), "ST,GS,+    0.010kg"},      // unknown status: stable
        {rapor(6, 2, 0, 10), "OL"},
        {rapor(1, 2, 0, 10), "ERR"},
        {rapor(7, 2, 0, 10), "ERR"},
        {rapor(8, 2, 0, 10), "ERR"},
        // Wide weights are printed in full.
        {rapor(4, 3, 1, 10000), "ST,GS,+100000.000kg"},
        {rapor(4, 3, 3, 65535), "ST,GS,+65535000.000kg"},
        // A 5-byte report has no report ID; bytes after the sixth are ignored.
        {{4, 3, 0xFD, 0xD2, 0x04}, "ST,GS,+    1.234kg"},
        {{3, 4, 3, 0xFD, 0xD2, 0x04, 0x99, 0x99}, "ST,GS,+    1.234kg"},
        {{3, 4, 3, 0}, ""},
        {{}, ""},
    };
    for (auto& d : durumlar) EXPECT_EQ(hidRaporSatir(d.r), d.satir) << ::testing::PrintToString(d.r);
}

// A scale that sends what the test gives it; a read waits until then or until it is closed.
class raporVekili : public hidOkuyucu {
public:
    struct Ortak {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Sonuc<std::vector<uint8_t>>> kuyruk;
        bool kapali = false;
        int kapatma = 0, okunan = 0;
        void gonder(Sonuc<std::vector<uint8_t>> r) {
            std::lock_guard k(m);
            kuyruk.push_back(std::move(r));
            cv.notify_all();
        }
    };
    explicit raporVekili(std::shared_ptr<Ortak> o) : o(std::move(o)) {}
    Sonuc<std::vector<uint8_t>> RaporOku() override {
        std::unique_lock k(o->m);
        o->cv.wait(k, [&] { return o->kapali || !o->kuyruk.empty(); });
        if (o->kapali) return hataDon("İşlem iptal edildi");
        auto r = std::move(o->kuyruk.front());
        o->kuyruk.pop_front();
        ++o->okunan;
        o->cv.notify_all();
        return r;
    }
    HataVar Kapat() override {
        std::lock_guard k(o->m);
        ++o->kapatma;
        o->kapali = true;
        o->cv.notify_all();
        return std::nullopt;
    }

private:
    std::shared_ptr<Ortak> o;
};

std::string oku(SeriPort& p, size_t boy = 64) {
    std::vector<uint8_t> b(boy);
    auto n = p.oku(b);
    if (!n) return "!" + n.error().metin;
    return std::string(b.begin(), b.begin() + static_cast<long>(*n));
}

TEST(HidTerazi, OkumaHemenGelirVeSessizliktekiTekrarlar) {
    auto o = std::make_shared<raporVekili::Ortak>();
    auto p = yeniHidTerazi(std::make_unique<raporVekili>(o));
    o->gonder(rapor(4, 3, -3, 1234));
    EXPECT_EQ(oku(*p), "ST,GS,+    1.234kg\r\n");
    // Two seconds without a report: the last reading comes again every 400 ms.
    auto bas = std::chrono::steady_clock::now();
    int tekrar = 0;
    while (std::chrono::steady_clock::now() - bas < 2s + 100ms) {
        EXPECT_EQ(oku(*p), "ST,GS,+    1.234kg\r\n");
        ++tekrar;
    }
    // Ticks that fall due while the machine is busy are dropped, never queued.
    EXPECT_GE(tekrar, 4);
    EXPECT_LE(tekrar, 6);
    // A short report gives no line; the repeater keeps the previous one.
    o->gonder(std::vector<uint8_t>{3, 4, 3});
    o->gonder(rapor(3, 2, 0, 500));
    EXPECT_EQ(oku(*p), "US,GS,+    0.500kg\r\n");
    // A line longer than the buffer is cut; the rest of it is lost.
    EXPECT_EQ(oku(*p, 5), "US,GS");
    EXPECT_EQ(oku(*p), "US,GS,+    0.500kg\r\n");
    EXPECT_FALSE(p->kapat());
}

TEST(HidTerazi, OkumaHatasiKapaliyiBirKezKaldirirVeHataOkunur) {
    auto o = std::make_shared<raporVekili::Ortak>();
    auto p = yeniHidTerazi(std::make_unique<raporVekili>(o));
    o->gonder(rapor(4, 2, 0, 100));
    o->gonder(hataDon("Aygıt bağlı değil"));
    EXPECT_EQ(oku(*p), "ST,GS,+    0.100kg\r\n");
    // The device error, every time, and no more repeats.
    EXPECT_EQ(oku(*p), "!Aygıt bağlı değil");
    std::this_thread::sleep_for(450ms);
    EXPECT_EQ(oku(*p), "!Aygıt bağlı değil");
    EXPECT_FALSE(p->kapat());
    EXPECT_FALSE(p->kapat());
    EXPECT_EQ(o->kapatma, 2);  // each Close asks the source, whose own close is idempotent
    EXPECT_EQ(oku(*p), "!Aygıt bağlı değil");
}

TEST(HidTerazi, DoluKuyrukOkuyucuyuBekletmez) {
    auto o = std::make_shared<raporVekili::Ortak>();
    auto p = yeniHidTerazi(std::make_unique<raporVekili>(o), 10min);
    for (int i = 0; i < 40; ++i) o->gonder(rapor(4, 2, 0, static_cast<uint16_t>(i)));
    {
        std::unique_lock k(o->m);
        ASSERT_TRUE(o->cv.wait_for(k, 5s, [&] { return o->okunan == 40; }));
    }
    std::this_thread::sleep_for(50ms);
    // The first 16 lines were kept, the rest dropped.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(oku(*p), "ST,GS,+    0.0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "kg\r\n");
    p->kapat();
    EXPECT_EQ(oku(*p), "!İşlem iptal edildi");
}

TEST(HidTerazi, KapatBekleyenOkumayiVeIkiGoreviBitirir) {
    int izlek = izlekSayisi();
    for (int i = 0; i < 200; ++i) {
        auto o = std::make_shared<raporVekili::Ortak>();
        auto p = yeniHidTerazi(std::make_unique<raporVekili>(o));
        std::string sonuc;
        std::thread okuyan([&] { sonuc = oku(*p); });
        if (i == 0) std::this_thread::sleep_for(50ms);
        auto bas = std::chrono::steady_clock::now();
        EXPECT_FALSE(p->kapat());
        okuyan.join();
        EXPECT_LT(std::chrono::steady_clock::now() - bas, 250ms);
        EXPECT_EQ(sonuc.substr(0, 1), "!");
        // Both tasks have ended when Close returns.
        EXPECT_EQ(izlekSayisiSonunda(izlek), izlek) << i;
    }
}

TEST(HidTablo, AdlarSiraylaVerilirVeTabloYalnizcaBuyur) {
    hidAygit a{"yol-a", "USB terazi — A", 6}, b{"yol-b", "USB terazi", 6};
    std::lock_guard k(hidKilit());
    hidAygitlar().clear();
    auto l = hidTabloyaYaz({a, b});
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].Ad, "USB-TERAZI-1");
    EXPECT_EQ(l[0].Aciklama, "USB terazi — A");
    EXPECT_EQ(l[1].Ad, "USB-TERAZI-2");
    // The first is unplugged: the other is now number 1, and number 2 still leads to it.
    l = hidTabloyaYaz({b});
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].Ad, "USB-TERAZI-1");
    EXPECT_EQ(hidAygitlar().at("USB-TERAZI-1").yol, "yol-b");
    EXPECT_EQ(hidAygitlar().at("USB-TERAZI-2").yol, "yol-b");
    // Nothing found: the names stay.
    EXPECT_TRUE(hidTabloyaYaz({}).empty());
    EXPECT_EQ(hidAygitlar().size(), 2u);
    hidAygitlar().clear();

    EXPECT_EQ(hidAciklama(""), "USB terazi");
    EXPECT_EQ(hidAciklama("Terazi 30 kg"), "USB terazi — Terazi 30 kg");
}

std::vector<uint8_t> tanimDosyasi(const char* ad) {
    std::ifstream f(kaynakYolu(std::string("tests/fixtures/hid/") + ad));
    EXPECT_TRUE(f) << ad;
    std::vector<uint8_t> b;
    std::string satir;
    while (std::getline(f, satir)) {
        if (satir.starts_with("#")) continue;
        std::istringstream s(satir);
        std::string bayt;
        while (s >> bayt) b.push_back(static_cast<uint8_t>(std::stoul(bayt, nullptr, 16)));
    }
    return b;
}

TEST(HidTanim, UstKoleksiyonSayfalariVeGirdiBoyu) {
    auto terazi = hidTanimCoz(tanimDosyasi("terazi.rdesc.hex"));
    EXPECT_EQ(terazi.ustSayfalar, std::vector<uint32_t>{0x8D});
    EXPECT_EQ(terazi.girdiU, 6u);  // report ID 3 and five bytes

    auto klavye = hidTanimCoz(tanimDosyasi("klavye.rdesc.hex"));
    EXPECT_EQ(klavye.ustSayfalar, std::vector<uint32_t>{0x01});
    EXPECT_EQ(klavye.girdiU, 9u);

    auto karma = hidTanimCoz(tanimDosyasi("karma.rdesc.hex"));
    EXPECT_EQ(karma.ustSayfalar, (std::vector<uint32_t>{0x01, 0x0C}));
    EXPECT_EQ(karma.girdiU, 4u);

    // Cut or garbled descriptors end the walk without reading past their end.
    auto t = tanimDosyasi("terazi.rdesc.hex");
    for (size_t n = 0; n < t.size(); ++n) hidTanimCoz(std::span(t).first(n));
    EXPECT_TRUE(hidTanimCoz(std::vector<uint8_t>{0xFE, 0xFF}).ustSayfalar.empty());
    EXPECT_TRUE(hidTanimCoz(std::vector<uint8_t>{0x07, 0x8D}).ustSayfalar.empty());

    // A four-byte usage page is compared whole (0x1008D is no scale), and four inputs of
    // 2^31 x 2^31 bits saturate the sum at the cap instead of wrapping to almost nothing.
    std::vector<uint8_t> uzun = {0x07, 0x8D, 0x00, 0x01, 0x00, 0xA1, 0x01, 0x77, 0x00,
                                 0x00, 0x00, 0x80, 0x97, 0x00, 0x00, 0x00, 0x80};
    for (int i = 0; i < 4; ++i) uzun.insert(uzun.end(), {0x81, 0x02});
    uzun.push_back(0xC0);
    auto u = hidTanimCoz(uzun);
    EXPECT_EQ(u.ustSayfalar, std::vector<uint32_t>{0x1008D});
    EXPECT_EQ(u.girdiU, 4096u);
}

}  // namespace
