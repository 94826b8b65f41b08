// The end of the program while background work is under way, seen from outside: the real local
// product with its console open ends on a signal within its tasks' deadline, cleanly (no
// sanitizer report, no task left over in the log), again and again.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "baslangic/calistirma.hpp"
#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/http.hpp"
#include "core/json.hpp"
#include "ortak/tarayici_vekil.hpp"
#include "ortak/test_http_sunucu.hpp"

using namespace std::chrono_literals;

namespace {

// Runs of the loop: the sanitizer build is where a task left over or a record freed under a task
// shows; the plain build repeats it a few times only.
#if defined(__SANITIZE_ADDRESS__)
constexpr int turSayisi = 100;
#else
constexpr int turSayisi = 10;
#endif

// What the program may take from the signal to its exit: its window's closing and the tasks'
// deadline, with room for a loaded machine.
constexpr auto bitisSiniri = kapanisSuresi + 2s;

std::string konsolIslemi(const std::string& adres, const std::string& jeton, const std::string& ad) {
    return "POST /" + ad + " HTTP/1.1\r\nHost: " + adres.substr(7, adres.find('/', 7) - 7) +
           "\r\nContent-Type: application/json\r\nX-Jeton: " + jeton + "\r\nContent-Length: 2\r\n\r\n{}";
}

struct Tur {
    int cikisKodu = -1;
    std::chrono::milliseconds sure{0};
    std::string cikti;
    std::vector<std::string> gunluk;
};

// One run of "nakro" without config: the background update check waits its 20 s, the console
// opens (stand-in browser); the test starts the preparation (a PHP check that hangs), asks the
// console for an update check whose request the maker's API never answers, leaves a second
// console request half sent, and then sends SIGTERM while all of it and the request-file
// watcher are under way.
Tur birTur(TestHttpSunucu& api) {
    GeciciKlasor tmp;
    const std::string veri = tmp / "veri", adresDosyasi = tmp / "konsol.adres", isaret = tmp / "php.basladi";
    klasorOlustur(tmp / "calisma", 0700);
    klasorOlustur(tmp / "program", 0700);
    klasorOlustur(yolBirlestir(veri, "php"), 0700);
    // The preparation's PHP check runs this and waits for it.
    EXPECT_FALSE(dosyaYaz(yolBirlestir(veri, "php", "php"), "#!/bin/sh\n: > '" + isaret + "'\nexec sleep 30\n", 0755));
    auto yol = ortamDegeri("PATH");  // TarayiciVekili's folder first
    auto a = urunAyari("nakro", {},
                       urunOrtami({"QUORVIN_VERI=" + veri, "QUORVIN_PROGRAM=" + tmp / "program",
                                   "QUORVIN_TEST_MESAJ=" + tmp / "mesaj.txt", "XDG_RUNTIME_DIR=" + tmp / "calisma",
                                   "QUORVIN_VEKIL_OMUR=90000", "QUORVIN_TEST_KONSOL=" + adresDosyasi,
                                   "QUORVIN_SUNUCU=" + api.adres(""), "QUORVIN_UYGULAMA=" + kaynakYolu("uygulama"),
                                   "PATH=" + yol.substr(0, yol.find(':'))},
                                  {"QUORVIN_TARAYICI", "QUORVIN_BULUT_ADRES"}));
    a.hataYakala = true;
    auto p = surecBaslat(a);
    Tur t;
    if (!p) {
        ADD_FAILURE() << p.error().metin;
        return t;
    }
    auto& program = **p;
    std::string adres;
    EXPECT_TRUE(bekleKadar([&] { return !(adres = dosyaOku(adresDosyasi).value_or("")).empty(); }, 20s))
        << program.hataCikti();
    auto diyez = adres.find('#');
    std::string taban = adres.substr(0, diyez), jeton = diyez == std::string::npos ? "" : adres.substr(diyez + 1);
    auto port = std::stoi(taban.substr(taban.rfind(':') + 1));

    // Preparation: answered at once, then running in its task.
    HttpIstek h;
    h.yontem = "POST";
    h.url = taban + "bilesen-hazirla";
    h.basliklar = {{"Content-Type", "application/json"}, {"X-Jeton", jeton}};
    h.govde = "{}";
    h.zamanAsimi = 10s;
    auto y = httpGonder(h);
    EXPECT_TRUE(y && y->durum == 200) << (y ? y->govde : y.error().metin);
    // An update check through the console: its connection waits on the API's answer.
    auto denetim = baglan("127.0.0.1", port, 5s);
    auto yarim = baglan("127.0.0.1", port, 5s);
    EXPECT_TRUE(denetim && yarim);
    size_t onceki = api.istekler().size();
    if (denetim) EXPECT_FALSE(denetim->hepsiniYaz(konsolIslemi(taban, jeton, "guncelle-denetle")));
    if (yarim) EXPECT_FALSE(yarim->hepsiniYaz(konsolIslemi(taban, jeton, "durum").substr(0, 40)));
    EXPECT_TRUE(bekleKadar([&] { return api.istekler().size() > onceki && varMi(isaret); }, 10s));

    auto once = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(program.kimlik()), SIGTERM);
    bool bitti = bekleKadar([&] { return !program.calisiyorMu(); }, 20s);
    t.sure = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - once);
    if (!bitti) program.oldur();
    program.bekle();
    t.cikisKodu = program.cikisKodu().value_or(-3);
    t.cikti = program.hataCikti();
    for (const auto& s : gunlukSatirlari(veri)) t.gunluk.push_back(s.size() > 20 ? s.substr(20) : s);
    return t;
}

}  // namespace

TEST(Kapanis, ArkaPlanIsleriSurerkenSuresindeVeTemizBiter) {
    TarayiciVekili tarayici;
    // The maker's API takes every request and never answers it (the stop must cut the wait).
    TestHttpSunucu api;
    api.varsayilan([](const TestIstek&, TestYanit& y) { y.bekle(60s); });
    // A few runs at once, each with its own folders, to keep the wall time down.
    constexpr int isci = 4;
    std::mutex m;
    std::chrono::milliseconds enUzun{0};
    std::atomic<int> sira{0};
    std::atomic<bool> hataVar{false};
    std::vector<std::thread> isciler;
    for (int k = 0; k < isci; ++k)
        isciler.emplace_back([&] {
            for (int i; !hataVar && (i = sira++) < turSayisi;) {
                auto t = birTur(api);
                std::lock_guard l(m);
                enUzun = std::max(enUzun, t.sure);
                bool iyi = t.cikisKodu == 0 && t.sure < bitisSiniri && t.cikti.find("Sanitizer") == std::string::npos;
                EXPECT_EQ(t.cikisKodu, 0) << "run " << i << ":\n" << t.cikti;
                EXPECT_LT(t.sure, bitisSiniri) << "run " << i << ": " << ::testing::PrintToString(t.gunluk);
                EXPECT_EQ(t.cikti.find("Sanitizer"), std::string::npos) << t.cikti;
                for (const auto& g : t.gunluk) {
                    EXPECT_FALSE(basliyor(g, "görev kapanışta bitmedi")) << "run " << i << ": " << g;
                    iyi = iyi && !basliyor(g, "görev kapanışta bitmedi");
                }
                if (!iyi || ::testing::Test::HasFailure()) hataVar = true;
            }
        });
    for (auto& t : isciler) t.join();
    std::printf("%d runs, slowest end %lld ms\n", sira.load() < turSayisi ? sira.load() : turSayisi,
                static_cast<long long>(enUzun.count()));
}
