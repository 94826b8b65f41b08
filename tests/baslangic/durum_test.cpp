// The state file: its exact bytes, tolerant reading, safe rewriting, whole changes under tasks.
#include "core/durum.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "baslangic/calistirma.hpp"
#include "core/bicim.hpp"
#include "core/klasor.hpp"
#include "core/pencere_ayar.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"

namespace {

class DurumDosyasi : public ::testing::Test {
protected:
    void SetUp() override {
        eskiVeri = veriKlasoru;
        veriKlasoru = tmp.yol();
    }
    void TearDown() override { veriKlasoru = eskiVeri; }
    std::string dosya() const { return tmp / "durum.json"; }
    std::string icerik() const { return dosyaOku(dosya()).value_or("<yok>"); }
    void yaz(std::string_view metin) const { ASSERT_FALSE(dosyaYaz(dosya(), metin)); }
    GeciciKlasor tmp;
    std::string eskiVeri;
};

bool ayni(const Durum& a, const Durum& b) {
    return a.ServisBitis == b.ServisBitis && a.SonGuncelleme == b.SonGuncelleme && a.Kiosk == b.Kiosk &&
           a.TamEkran == b.TamEkran && a.TamEkrBaslat == b.TamEkrBaslat && a.Port == b.Port;
}

TEST_F(DurumDosyasi, DosyaninBaytlari) {
    Durum hepsi;
    hepsi.ServisBitis = "2025-03-07T18:02:11+03:00";
    hepsi.SonGuncelleme = "2025-03-07T14:02:11+03:00";
    hepsi.Kiosk = true;
    hepsi.TamEkran = false;
    hepsi.TamEkrBaslat = true;
    hepsi.Port = 47811;
    Durum yalnizPort;
    yalnizPort.Port = 51234;
    Durum kioskKapali;
    kioskKapali.Kiosk = false;
    Durum bos;

    struct Vaka {
        const char* ad;
        Durum durum;
        const char* baytlar;
    };
    const Vaka vakalar[] = {
        {"boş", bos, "{}"},
        {"yalnız port", yalnizPort, "{\n \"port\": 51234\n}"},
        {"kiosk false", kioskKapali, "{\n \"kiosk\": false\n}"},
        {"hepsi", hepsi,
         "{\n"
         " \"servis_bitis\": \"2025-03-07T18:02:11+03:00\",\n"
         " \"son_guncelleme_denetim\": \"2025-03-07T14:02:11+03:00\",\n"
         " \"kiosk\": true,\n"
         " \"tam_ekran\": false,\n"
         " \"tam_ekran_baslat\": true,\n"
         " \"port\": 47811\n"
         "}"},
    };
    EXPECT_TRUE(ayni(durumOku(), bos)) << "no file is the empty record";
    for (const auto& v : vakalar) {
        ASSERT_FALSE(durumYaz(v.durum)) << v.ad;
        EXPECT_EQ(icerik(), v.baytlar) << v.ad;
        EXPECT_TRUE(ayni(durumOku(), v.durum)) << v.ad;
        EXPECT_FALSE(varMi(dosya() + ".tmp")) << v.ad;
    }
    // Only the file and the lock file beside it: no temporary file is left.
    EXPECT_EQ(girdiler(tmp.yol()), (std::vector<std::string>{"durum.json", "durum.json.kilit"}));
}

TEST_F(DurumDosyasi, BozukVeYabanciDosyalar) {
    struct Vaka {
        const char* icerik;
        Durum beklenen;
    };
    Durum kiosk;
    kiosk.Kiosk = true;
    Durum karisik;
    karisik.ServisBitis = "2025-03-07T18:02:11+03:00";
    karisik.TamEkrBaslat = false;
    const Vaka vakalar[] = {
        {"", {}},
        {"{port: 1}", {}},
        {"{\"port\": 47811", {}},
        {"[{\"port\": 47811}]", {}},
        {"\"kiosk\"", {}},
        {"null", {}},
        {"{\"kiosk\": true} çöp", {}},
        {"{\"kiosk\": true, \"baska_surum\": {\"x\": [1, 2]}, \"KIOSK\": false}", kiosk},
        // Wrong-typed values leave only their own field absent.
        {"{\"servis_bitis\": \"2025-03-07T18:02:11+03:00\", \"son_guncelleme_denetim\": 5, \"kiosk\": \"true\", "
         "\"tam_ekran\": 1, \"tam_ekran_baslat\": false, \"port\": \"47811\"}",
         karisik},
        {"{\"port\": 47811.5}", {}},
        {"{\"port\": 99999999999}", {}},
        {"{\"port\": null, \"kiosk\": null}", {}},
    };
    for (const auto& v : vakalar) {
        yaz(v.icerik);
        EXPECT_TRUE(ayni(durumOku(), v.beklenen)) << v.icerik;
    }

    // The next write replaces a foreign file with a clean one, dropping the unknown keys.
    yaz("{\"bilinmeyen\": 1, \"port\": 8080, \"tam_ekran\": true}");
    auto d = durumOku();
    d.Kiosk = false;
    ASSERT_FALSE(durumYaz(d));
    EXPECT_EQ(icerik(), "{\n \"kiosk\": false,\n \"tam_ekran\": true,\n \"port\": 8080\n}");
    yaz("bozuk { metin");
    ASSERT_FALSE(durumYaz(durumOku()));
    EXPECT_EQ(icerik(), "{}");
}

// Reads come from the record last read while the file is the same one; a change by anyone else,
// of the same size and with the file number of an earlier file, is seen at the next read.
TEST_F(DurumDosyasi, BaskasininDegisikligiHemenGorulur) {
    auto baskasiYazar = [&](int port, std::optional<int> saatlerOnce) {
        // Another process's write: a new file renamed into place, the same size every time.
        ASSERT_FALSE(dosyaDegistir(dosya(), bicim("{\"port\": %d}", port)));
        if (saatlerOnce) {
            std::error_code hk;
            std::filesystem::last_write_time(
                fsYol(dosya()), std::filesystem::file_time_type::clock::now() - std::chrono::hours(*saatlerOnce), hk);
            ASSERT_FALSE(hk) << hk.message();
        }
    };
    for (int i = 0; i < 100; ++i) {
        // Files written long ago (their record is kept), two between reads: numbers of files
        // come round again.
        baskasiYazar(1000 + i, 2 * i + 1);
        baskasiYazar(2000 + i, 2 * i + 2);
        ASSERT_EQ(durumOku().Port, 2000 + i);
        ASSERT_EQ(durumOku().Port, 2000 + i);
        // Files written just now, within one step of the file clock.
        baskasiYazar(3000 + i, std::nullopt);
        ASSERT_EQ(durumOku().Port, 3000 + i);
        baskasiYazar(4000 + i, std::nullopt);
        baskasiYazar(5000 + i, std::nullopt);
        ASSERT_EQ(durumOku().Port, 5000 + i);
    }
    // Written over in place (an editor) with another size; then gone.
    yaz("{\"port\": 7, \"kiosk\": true}");
    EXPECT_EQ(durumOku().Port, 7);
    EXPECT_EQ(durumOku().Kiosk, true);
    ASSERT_FALSE(dosyaSil(dosya()));
    EXPECT_TRUE(ayni(durumOku(), Durum{}));
    yaz("{\"port\": 8}");
    EXPECT_EQ(durumOku().Port, 8);
}

TEST_F(DurumDosyasi, YazilamazsaEskiDosyaKalir) {
    Durum d;
    d.Port = 1;
    ASSERT_FALSE(durumYaz(d));
    // A lock file that cannot be opened (a folder of that name): the write fails untouched,
    // reading still works.
    ASSERT_FALSE(dosyaSil(dosya() + ".kilit"));
    ASSERT_FALSE(klasorOlustur(dosya() + ".kilit"));
    ASSERT_FALSE(dosyaYaz(dosya() + ".kilit/engel", "x"));
    d.Port = 2;
    EXPECT_TRUE(durumYaz(d));
    EXPECT_TRUE(durumDegistir([](Durum& x) { x.Port = 3; }));
    EXPECT_EQ(icerik(), "{\n \"port\": 1\n}");
    EXPECT_EQ(durumOku().Port, 1);
}

TEST_F(DurumDosyasi, OldurulenYazicininArtigiTemizlenir) {
    // A temporary file of a writer killed before its rename, with this process's own next names.
    for (int i = 1; i <= 3; ++i)
        ASSERT_FALSE(dosyaYaz(bicim("%s.%lld-%d.tmp", dosya(), surecKimligim(), i), "{\"port\": 9"));
    Durum d;
    d.Port = 5;
    ASSERT_FALSE(durumYaz(d));
    EXPECT_EQ(durumOku().Port, 5);
    EXPECT_EQ(girdiler(tmp.yol()), (std::vector<std::string>{"durum.json", "durum.json.kilit"}));
}

TEST_F(DurumDosyasi, EszamanliDegisikliklerKaybolmaz) {
    constexpr int gorevler = 8, tur = 40;
    std::vector<std::thread> t;
    for (int g = 0; g < gorevler; ++g)
        t.emplace_back([g] {
            for (int i = 0; i < tur; ++i) {
                // Every task counts in Port; some also flip their own field.
                auto h = durumDegistir([](Durum& d) { d.Port++; });
                EXPECT_FALSE(h) << h->metin;
                if (g == 0) tamEkranKaydet(i % 2 == 0);
                if (g == 1) durumDegistir([i](Durum& d) { d.Kiosk = i % 2 == 1; });
                if (g == 2) durumDegistir([i](Durum& d) { d.ServisBitis = "s" + std::to_string(i); });
            }
        });
    // Readers never see a half-written file: every read has a port.
    std::atomic<bool> bitti{false};
    std::thread okuyucu([&] {
        int onceki = 0;
        while (!bitti) {
            int p = durumOku().Port;
            EXPECT_GE(p, onceki);
            onceki = p;
        }
    });
    for (auto& x : t) x.join();
    bitti = true;
    okuyucu.join();

    auto d = durumOku();
    EXPECT_EQ(d.Port, gorevler * tur);
    EXPECT_EQ(d.TamEkrBaslat, false);
    EXPECT_EQ(d.Kiosk, true);
    EXPECT_EQ(d.ServisBitis, "s" + std::to_string(tur - 1));
    EXPECT_EQ(girdiler(tmp.yol()), (std::vector<std::string>{"durum.json", "durum.json.kilit"}));
}

TEST_F(DurumDosyasi, SurecleriDegisiklikKaybetmez) {
    // Real processes on one data folder (the product and its "--servis" console do this); each
    // checks that the file is whole before every change it makes.
    constexpr int surecler = 4, tur = 150;
    std::vector<std::unique_ptr<Surec>> calisan;
    for (int i = 0; i < surecler; ++i) {
        SurecAyar a;
        a.program = fiksturYolu("durum_yazici");
        a.argumanlar = {tmp.yol(), "say", std::to_string(tur)};
        a.ciktiYakala = true;
        a.hataYakala = true;
        auto s = surecBaslat(a);
        ASSERT_TRUE(s) << s.error().mesaj();
        calisan.push_back(std::move(*s));
    }
    // This process changes another field meanwhile; none of its changes may be undone.
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(durumDegistir([i](Durum& d) { d.ServisBitis = "s" + std::to_string(i); }));
    for (auto& s : calisan) {
        EXPECT_FALSE(s->bekle()) << s->cikti() << s->hataCikti();
        EXPECT_EQ(kirp(s->cikti()), bicim("yazma=%d hata=0 bozuk=0", tur));
    }
    auto d = durumOku();
    EXPECT_EQ(d.Port, surecler * tur);
    EXPECT_EQ(d.ServisBitis, "s49");
    EXPECT_EQ(girdiler(tmp.yol()), (std::vector<std::string>{"durum.json", "durum.json.kilit"}));
}

TEST_F(DurumDosyasi, TamEkranTercihi) {
    auto ayar = [](const char* profil, bool tamEkr, bool kiosk) {
        PencereAyar a;
        a.Profil = profil;
        a.TamEkr = tamEkr;
        a.Kiosk = kiosk;
        return a;
    };
    struct Vaka {
        PencereAyar ayar;
        std::optional<bool> kayitli;
        bool tamEkran;
    };
    const Vaka vakalar[] = {
        {ayar("uygulama", false, true), false, true},  // kiosk wins over a stored false
        {ayar("sihirbaz", false, true), false, true},
        {ayar("sihirbaz", true, false), true, false},  // the console window never
        {ayar("uygulama", false, false), true, true},
        {ayar("uygulama", true, false), false, false},
        {ayar("uygulama", true, false), std::nullopt, true},
        {ayar("uygulama", false, false), std::nullopt, false},
    };
    for (const auto& v : vakalar) {
        Durum d;
        d.TamEkrBaslat = v.kayitli;
        ASSERT_FALSE(durumYaz(d));
        EXPECT_EQ(tamEkranTercihi(v.ayar), v.tamEkran)
            << v.ayar.Profil << " TamEkr=" << v.ayar.TamEkr << " Kiosk=" << v.ayar.Kiosk;
    }

    Durum d;
    d.Port = 47812;
    d.Kiosk = false;
    ASSERT_FALSE(durumYaz(d));
    tamEkranKaydet(true);
    EXPECT_EQ(icerik(), "{\n \"kiosk\": false,\n \"tam_ekran_baslat\": true,\n \"port\": 47812\n}");
}

TEST_F(DurumDosyasi, KioskKaydiUrunVarsayilaniniBozar) {
    // The stored false wins over a product default of true; without the key the default returns.
    yaz("{\"kiosk\": false}");
    EXPECT_FALSE(kioskKarari({}, durumOku().Kiosk, true));
    yaz("{}");
    EXPECT_TRUE(kioskKarari({}, durumOku().Kiosk, true));
    // kioskAcik itself, with this process's command line and the catalogue row (no kiosk default).
    yaz("{\"kiosk\": true}");
    EXPECT_TRUE(kioskAcik());
    yaz("{\"kiosk\": false}");
    EXPECT_FALSE(kioskAcik());
}

}  // namespace
