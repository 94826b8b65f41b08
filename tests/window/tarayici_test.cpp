// Window choice and the browser window, with a stand-in browser that records its arguments.
#include "window/tarayici.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "ortak/ortam_korumasi.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/yardimci.hpp"
#include "window/pencere.hpp"
#include "window/yerlesik.hpp"

namespace {

class TarayiciTest : public ::testing::Test {
protected:
    // No display: the embedded window cannot come up, so the choice falls back to the browser.
    OrtamKorumasi koruma{"DISPLAY", "WAYLAND_DISPLAY"};
    GeciciKlasor veri;
    TarayiciVekili vekil;
    void SetUp() override {
        // Linux only: under Wine a process without a display may start the session's desktop
        // without one, and every later test window would get that desktop.
        if (calistirilabilirEki().empty()) {
            ortamSil("DISPLAY");
            ortamSil("WAYLAND_DISPLAY");
        }
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ortamSil("QUORVIN_TARAYICI");
        ASSERT_FALSE(klasorleriHazirla());
    }
    std::string isaret(std::string_view ad) { return veri / ad; }
    PencereAyar ayar(bool kiosk = false) {
        PencereAyar a;
        a.Adres = "http://127.0.0.1:9/giris?a=1";
        a.Profil = "uygulama";
        a.Kiosk = kiosk;
        return a;
    }
};

TEST_F(TarayiciTest, ArgumanlarSirasiylaVeTamEkranSonda) {
    vekil.cikisKodu(0);
    ASSERT_FALSE(tarayiciPenceresi(ayar(true)));
    auto a = vekil.argumanlar();
    ASSERT_GE(a.size(), 14u);
    EXPECT_EQ(a[0], "--app=http://127.0.0.1:9/giris?a=1");
    EXPECT_EQ(a[1], "--user-data-dir=" + yolBirlestir(veri.yol(), "pencere-uygulama"));
    EXPECT_EQ(a[2], "--no-first-run");
    EXPECT_EQ(a[9], "--lang=tr");
    EXPECT_EQ(a[10], "--class=NAKRO");
    EXPECT_EQ(a[a.size() - 3], "--window-size=1366,820");
    EXPECT_EQ(a[a.size() - 2], "--kiosk");
    EXPECT_EQ(a[a.size() - 1], "--start-fullscreen");
    EXPECT_FALSE(varMi(veri / "pencere-uygulama")) << "the profile folder is the browser's to make";

    ASSERT_FALSE(tarayiciPenceresi(ayar(false)));
    a = vekil.argumanlar();
    EXPECT_EQ(a.back(), "--window-size=1366,820");
}

TEST_F(TarayiciTest, ArgumanListesiTamami) {
    const std::vector<std::string> sabit = {
        "--app=http://127.0.0.1:9/giris?a=1",
        "--user-data-dir=" + yolBirlestir(veri.yol(), "pencere-uygulama"),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-sync",
        "--disable-translate",
        "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,EdgeCollections,"
        "AutofillServerCommunication",
        "--kiosk-printing",
        "--autoplay-policy=no-user-gesture-required",
        "--lang=tr",
        "--class=NAKRO",
    };
    for (bool tamEkran : {false, true}) {
        auto beklenen = sabit;
        // What the platform must add (Linux as root: no sandbox) sits before the size.
        for (auto& e : tarayiciEkArgumanlari()) beklenen.push_back(e);
        beklenen.push_back("--window-size=1366,820");
        if (tamEkran) beklenen.insert(beklenen.end(), {"--kiosk", "--start-fullscreen"});
        EXPECT_EQ(tarayiciArgumanlari("http://127.0.0.1:9/giris?a=1", "uygulama", tamEkran), beklenen);
    }
}

// Only the exact text "1" skips the embedded window; the switch is told by the fallback's log line.
TEST_F(TarayiciTest, TarayiciZorlamasiYalnizBir) {
    vekil.cikisKodu(0);
    const std::pair<const char*, bool> durumlar[] = {{"1", true},  {"true", false}, {" 1", false},
                                                     {"0", false}, {"1 ", false},   {"", false}};
    const std::string gecis = "yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor";
    size_t onceki = 0;
    for (const auto& [deger, zorlar] : durumlar) {
        ortamAyarla("QUORVIN_TARAYICI", deger);
        EXPECT_FALSE(uygulamaPenceresi(ayar())) << deger;
        std::string metin;
        for (const auto& g : desenBul(veri / "gunluk", "*.log")) metin += dosyaOku(g).value_or("");
        size_t sayi = 0;
        for (size_t i = metin.find(gecis); i != std::string::npos; i = metin.find(gecis, i + 1)) ++sayi;
        EXPECT_EQ(sayi - onceki, zorlar ? 0u : 1u) << "\"" << deger << "\"";
        onceki = sayi;
        EXPECT_FALSE(vekil.argumanlar().empty()) << deger;
    }
    ortamSil("QUORVIN_TARAYICI");
}

// The mark of a window closed by the shell belongs to that window only.
TEST_F(TarayiciTest, KapatmaIsaretiYeniPencereyleSifirlanir) {
    std::thread kapatici([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pencereKapat();
    });
    EXPECT_TRUE(uygulamaPenceresi(ayar()));
    kapatici.join();
    EXPECT_TRUE(pencereKapatildiMi());
    // The next window cannot come up at all: nothing closed it.
    vekil.kaldir();
    EXPECT_TRUE(uygulamaPenceresi(ayar()));
    EXPECT_FALSE(pencereKapatildiMi());
}

TEST_F(TarayiciTest, CikisKoduHataOlur) {
    vekil.cikisKodu(3);
    auto h = tarayiciPenceresi(ayar());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "çıkış kodu 3");
}

TEST_F(TarayiciTest, KapatmaBekleyeniDondurur) {
    tarayiciKapat();  // nothing waits: nothing happens
    std::thread t([&] {
        for (int i = 0; i < 100 && vekil.argumanlar().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tarayiciKapat();
    });
    auto basla = std::chrono::steady_clock::now();
    auto h = tarayiciPenceresi(ayar());
    t.join();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "çıkış kodu 1");
    EXPECT_TRUE(tarayiciKapatildiMi());
    EXPECT_LT(std::chrono::steady_clock::now() - basla, std::chrono::seconds(8));
}

TEST_F(TarayiciTest, TarayiciYoksaHata) {
    vekil.kaldir();
    auto h = tarayiciPenceresi(ayar());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "Pencere bileşeni bulunamadı. Microsoft Edge WebView2 çalışma zamanını kurup tekrar deneyin.");
}

// The crash markers decide between the embedded window and the browser; here the embedded
// window is never available, so every start falls back to the stand-in browser.
TEST_F(TarayiciTest, CokmeIsaretleri) {
    vekil.cikisKodu(0);
    struct Durum {
        const char* cokme;  // nullptr: no file
        bool calisiyor;
        const char* sonraCokme;  // nullptr: no file after the call
        bool kapali;
    };
    const Durum durumlar[] = {
        {nullptr, false, nullptr, false}, {nullptr, true, "1", false}, {"abc", true, "1", false},
        {"1", true, "2", true},           {"  4", true, "5", true},
    };
    for (const auto& d : durumlar) {
        dosyaSil(isaret("yerlesik.cokme"));
        dosyaSil(isaret("yerlesik.kapali"));
        if (d.cokme) dosyaYaz(isaret("yerlesik.cokme"), d.cokme);
        if (d.calisiyor) dosyaYaz(isaret("yerlesik.calisiyor"), "2025-03-07T14:05:09+03:00");
        EXPECT_FALSE(uygulamaPenceresi(ayar()));
        EXPECT_FALSE(varMi(isaret("yerlesik.calisiyor")));
        auto c = dosyaOku(isaret("yerlesik.cokme"));
        if (d.sonraCokme)
            EXPECT_EQ(c.value_or("<yok>"), d.sonraCokme);
        else
            EXPECT_FALSE(c.has_value());
        EXPECT_EQ(varMi(isaret("yerlesik.kapali")), d.kapali) << (d.cokme ? d.cokme : "-");
        if (d.kapali) EXPECT_EQ(dosyaOku(isaret("yerlesik.kapali")).value_or(""), "art arda beklenmedik kapanma\n");
    }
    auto gunluk = desenBul(veri / "gunluk", "*.log");
    ASSERT_EQ(gunluk.size(), 1u);
    auto metin = dosyaOku(gunluk[0]).value_or("");
    EXPECT_NE(metin.find("yerleşik pencere önceki açılışta düzgün kapanmadı (2. kez)"), std::string::npos);
    EXPECT_NE(metin.find("yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor"), std::string::npos);
}

// A console window running beside the application (another process) neither counts the
// application's running marker as a crash nor touches the count; it honours "yerlesik.kapali".
TEST_F(TarayiciTest, KonsolPenceresiIsaretlereDokunmaz) {
    vekil.cikisKodu(0);
    auto konsol = ayar();
    konsol.Profil = "sihirbaz";
    dosyaYaz(isaret("yerlesik.calisiyor"), "2025-03-07T14:05:09+03:00");
    dosyaYaz(isaret("yerlesik.cokme"), "1");
    EXPECT_FALSE(uygulamaPenceresi(konsol));
    EXPECT_TRUE(varMi(isaret("yerlesik.calisiyor")));
    EXPECT_EQ(dosyaOku(isaret("yerlesik.cokme")).value_or(""), "1");
    EXPECT_FALSE(varMi(isaret("yerlesik.kapali")));
    auto satirSay = [&](std::string_view parca) {
        int n = 0;
        for (auto& g : desenBul(veri / "gunluk", "*.log"))
            for (auto& s : bol(dosyaOku(g).value_or(""), '\n')) n += s.find(parca) != std::string::npos;
        return n;
    };
    EXPECT_EQ(satirSay("düzgün kapanmadı"), 0);
    EXPECT_EQ(satirSay("yerleşik pencere açılamadı"), 1) << "the embedded window was tried";

    dosyaYaz(isaret("yerlesik.kapali"), "art arda beklenmedik kapanma\n");
    EXPECT_FALSE(uygulamaPenceresi(konsol));
    EXPECT_EQ(satirSay("yerleşik pencere açılamadı"), 1) << "straight to the browser, as for the application";
    EXPECT_TRUE(varMi(isaret("yerlesik.calisiyor")));
}

TEST_F(TarayiciTest, YerlesikYokKimlikleKarsilastirilir) {
    Hata ayniMetin("yerleşik pencere bileşeni yok");
    EXPECT_FALSE(ayniMetin.ayni(yerlesikYok()));
    EXPECT_TRUE(yerlesikYok().ayni(yerlesikYok()));
}

// The stand-in's cleanup ends a stand-in that still runs, and no other process: the id of one
// that ended may have gone to another test's process (the ids wrap quickly on a busy machine).
TEST(TarayiciVekiliTest, YalnizcaCalisanVekilOldurulur) {
    auto baslat = [](std::vector<std::string> ortam) {
        SurecAyar a;
        a.program = fiksturYolu("tarayici_vekil");
        a.ortam = std::move(ortam);
        auto s = surecBaslat(a);
        EXPECT_TRUE(s) << (s ? "" : s.error().metin);
        return s ? std::move(*s) : nullptr;
    };
    std::unique_ptr<Surec> yabanci, calisan;
    {
        TarayiciVekili v;
        auto biten = baslat(ortamBirlestir(ortamListesi(), {"QUORVIN_VEKIL_CIKIS=0"}));
        ASSERT_TRUE(biten);
        biten->bekle();
        // Another process now holds the id that the ended stand-in wrote.
        std::vector<std::string> kayitsiz;
        for (auto& e : ortamListesi())
            if (e.rfind("QUORVIN_VEKIL_KAYIT=", 0) != 0) kayitsiz.push_back(e);
        yabanci = baslat(ortamBirlestir(kayitsiz, {"QUORVIN_VEKIL_OMUR=30000"}));
        ASSERT_TRUE(yabanci);
        dosyaEkle(v.kayitDosyasi() + ".pid", std::to_string(yabanci->kimlik()) + "\n", 0600);
        // Its own line, after those there: the ended stand-in's id may have come back to it.
        auto once = v.kimlikler().size();
        calisan = baslat(ortamBirlestir(ortamListesi(), {"QUORVIN_VEKIL_OMUR=30000"}));
        ASSERT_TRUE(calisan);
        ASSERT_TRUE(bekleKadar(
            [&] {
                auto k = v.kimlikler();
                return k.size() > once && std::find(k.begin() + once, k.end(), calisan->kimlik()) != k.end();
            },
            std::chrono::seconds(20)));
    }
    EXPECT_TRUE(bekleKadar([&] { return !calisan->calisiyorMu(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(yabanci->calisiyorMu());
    yabanci->oldur();
    yabanci->bekle();
}

}  // namespace
