// Child processes, against the echo fixture tests/fixtures/yanki.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/dosya.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "yanki_yardim.hpp"

using namespace std::chrono_literals;

namespace {
// Waits until the child's output holds the text (a started child says so).
bool ciktidaBekle(Surec& s, std::string_view metin, std::chrono::milliseconds sure = 20s) {
    // The deadline is fixed once, so slow polls cannot stretch it. A child that ends without
    // printing the text also gives false, but only when the time is up.
    auto son = std::chrono::steady_clock::now() + sure;
    while (std::chrono::steady_clock::now() < son) {
        if (s.cikti().find(metin) != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}
}  // namespace

TEST(Surec, CikisDurumuMetniVeKodu) {
    // A null text stands for a clean exit, for which bekle returns nothing.
    struct {
        int kod;
        const char* metin;
    } tablo[] = {{0, nullptr}, {1, "çıkış kodu 1"}, {3, "çıkış kodu 3"}, {255, "çıkış kodu 255"}};
    for (const auto& t : tablo) {
        auto s = surecBaslat(yankiAyar({"cikis", std::to_string(t.kod)}));
        ASSERT_TRUE(s.has_value()) << s.error().metin;
        // Nobody has waited for the child yet, so no code is expected, however quickly it ends.
        EXPECT_EQ((*s)->cikisKodu(), std::nullopt);
        auto h = (*s)->bekle();
        if (t.metin) {
            ASSERT_TRUE(h);
            EXPECT_EQ(h->metin, t.metin);
        } else {
            EXPECT_FALSE(h) << h->metin;
        }
        EXPECT_EQ((*s)->cikisKodu(), t.kod);
        // A second wait gives the same answer at once.
        auto h2 = (*s)->bekle();
        EXPECT_EQ(h2.has_value(), h.has_value());
        EXPECT_FALSE((*s)->calisiyorMu());
        EXPECT_FALSE((*s)->oldur());  // an ended process is no failure
    }
    auto k = komutCalistir(yankiAyar({"yaz", "son söz", "cikis", "7"}));
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->cikisKodu, 7);  // a failing exit is a result, not an error
    EXPECT_EQ(k->cikti, "son söz");
}

TEST(Surec, CiktiVeHataAyriYakalanir) {
    auto s = yankiCalistir(yankiAyar({"yaz", "merhaba ", "hata", "uyarı: ğüş", "yaz", "dünya"}));
    EXPECT_EQ(s.cikisKodu, 0);
    EXPECT_EQ(s.cikti, "merhaba dünya");
    EXPECT_EQ(s.hataCikti, "uyarı: ğüş");
    // Not captured: the streams go to the null device and the child is unaffected.
    auto a = yankiAyar({"yaz", "kayboldu", "hata", "bu da", "cikis", "4"}, false);
    auto n = yankiCalistir(a);
    EXPECT_EQ(n.cikisKodu, 4);
    EXPECT_EQ(n.cikti, "");
    EXPECT_EQ(n.hataCikti, "");
    a.ciktiYakala = true;
    n = yankiCalistir(a);
    EXPECT_EQ(n.cikti, "kayboldu");
    EXPECT_EQ(n.hataCikti, "");
}

TEST(Surec, IkiAkisAyniAndaDolarsaTikanmaz) {
    // Far beyond a pipe's buffer on both streams, interleaved: a sequential reader would block.
    constexpr size_t boy = 4 << 20;
    // Run on another thread so that a deadlock shows as a timeout of the future. Each stream
    // carries 4 MiB.
    auto f = std::async(std::launch::async, [] { return yankiCalistir(yankiAyar({"cok", std::to_string(boy)})); });
    ASSERT_EQ(f.wait_for(60s), std::future_status::ready) << "the child and its reader block each other";
    auto s = f.get();
    EXPECT_EQ(s.cikisKodu, 0);
    EXPECT_EQ(s.cikti, std::string(boy, 'o'));
    EXPECT_EQ(s.hataCikti, std::string(boy, 'h'));
}

TEST(Surec, StandartGirdi) {
    auto a = yankiAyar({"girdi"});
    a.girdi = "satır 1\nsatır 2 ğüşİ\n";
    auto s = yankiCalistir(a);
    EXPECT_EQ(s.cikti, "satır 1\nsatır 2 ğüşİ\n");
    // Large input while the output is read back: writer and readers run at once.
    std::string buyuk;
    // The running numbers make a lost or reordered piece visible, which a repeated letter would
    // not.
    for (int i = 0; buyuk.size() < (3u << 20); ++i) buyuk += std::to_string(i) + " ";
    a.girdi = buyuk;
    auto f = std::async(std::launch::async, [&] { return yankiCalistir(a); });
    ASSERT_EQ(f.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(f.get().cikti, buyuk);
    // An empty text is an input that ends at once; no input is the null device.
    a.girdi = "";
    EXPECT_EQ(yankiCalistir(a).cikti, "");
    a.girdi.reset();
    EXPECT_EQ(yankiCalistir(a).cikti, "");
}

TEST(Surec, OkumayanCocugaGirdiBizeZararVermez) {
    // The child ends without reading: the writer must fail quietly, not end this process.
    auto a = yankiAyar({"cikis", "0"});
    // 8 MiB is more than a pipe holds, so the writer is still busy when the child ends. On Linux,
    // writing to a pipe without a reader raises SIGPIPE, which by default ends the writing
    // process.
    a.girdi = std::string(8 << 20, 'g');
    for (int i = 0; i < 3; ++i) {
        auto s = komutCalistir(a);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->cikisKodu, 0);
    }
}

TEST(Surec, OrtamListesiYerineGecer) {
    ortamAyarla("QUORVIN_MIRAS", "evet");
    auto a = yankiAyar({"ortam", "QUORVIN_MIRAS", "ortam", "QUORVIN_DENEME"});
    EXPECT_EQ(yankiCalistir(a).cikti, "QUORVIN_MIRAS=evet\nQUORVIN_DENEME yok\n");  // inherited
    // Only the given list: nothing else is inherited.
    a.ortam = std::vector<std::string>{"QUORVIN_DENEME=bir"};
    a.argumanlar.insert(a.argumanlar.end(), {"ortam", "PATH"});
    EXPECT_EQ(yankiCalistir(a).cikti, "QUORVIN_MIRAS yok\nQUORVIN_DENEME=bir\nPATH yok\n");
    // Merged: the addition replaces the inherited value.
    ortamAyarla("QUORVIN_DENEME", "eski");
    a.ortam = ortamBirlestir(ortamListesi(), {"QUORVIN_DENEME=değer ğüş = iki"});
    auto s = yankiCalistir(a);
    // The value of PATH differs between machines, so the comparison stops before its line; the
    // check after it only asks that PATH was inherited.
    EXPECT_EQ(s.cikti.substr(0, s.cikti.rfind("PATH")), "QUORVIN_MIRAS=evet\nQUORVIN_DENEME=değer ğüş = iki\n");
    EXPECT_EQ(s.cikti.find("PATH yok"), std::string::npos);
    // The environment belongs to the whole process, so later tests would see these names if they
    // stayed.
    ortamSil("QUORVIN_MIRAS");
    ortamSil("QUORVIN_DENEME");
}

TEST(Surec, CalismaKlasoru) {
    GeciciKlasor k;
    std::string klasor = k / "çalışma ğüşİ";
    // klasorOlustur returns an error or nothing, so false means that the folder was made.
    ASSERT_FALSE(klasorOlustur(klasor));
    auto a = yankiAyar({"klasor", "dosya", "goreli.txt", "burada"});
    a.klasor = klasor;
    auto s = yankiCalistir(a);
    EXPECT_EQ(s.cikisKodu, 0) << s.hataCikti;
    auto yazilan = kirp(s.cikti);
    // Both paths are resolved because the same folder may be reached through a link. The two
    // fallbacks differ, so two failed lookups cannot pass as equal.
    EXPECT_EQ(baglantiCoz(yazilan).value_or("?"), baglantiCoz(klasor).value_or(""));
    EXPECT_EQ(dosyaOku(yolBirlestir(klasor, "goreli.txt")).value_or(""), "burada");
    // A missing folder must already fail the start, with its name in the message, instead of
    // running the child somewhere else.
    a.klasor = k / "olmayan";
    auto y = surecBaslat(a);
    ASSERT_FALSE(y.has_value());
    EXPECT_NE(y.error().metin.find("olmayan"), std::string::npos) << y.error().metin;
}

TEST(Surec, ArgumanlarAynenUlasir) {
    // Windows hands a child one command line, where quotes, spaces and backslashes before a quote
    // need escaping; the other entries would change if a shell or a variable expansion came in
    // between.
    std::vector<std::string> argumanlar{
        "düz",
        "iki kelime",
        "",
        " ",
        "tırnak\"içinde",
        "\"",
        "\\",
        "\\\\",
        "sonda\\",
        "sonda boşluk\\ ",
        "a\\\\\"b",
        "x\\\"",
        "\\\\sunucu\\pay\\",
        "C:\\Program Files\\Ürün\\",
        "sekme\tvar",
        "satır\nsonu",
        "ğüşİıçö ĞÜŞ",
        "%PATH%",
        "^&|<>",
        "'tek'",
        "😀",
    };
    auto a = yankiAyar({"argumanlar"});
    a.argumanlar.insert(a.argumanlar.end(), argumanlar.begin(), argumanlar.end());
    auto s = yankiCalistir(a);
    // The child answers in JSON because the arguments themselves contain line breaks and quotes,
    // so plain lines could not be told apart.
    auto j = jsonCoz(s.cikti);
    ASSERT_TRUE(j.has_value()) << s.cikti;
    EXPECT_EQ(j->get<std::vector<std::string>>(), argumanlar);
}

TEST(Surec, UyuyanCocukOldurulur) {
    auto s = surecBaslat(yankiAyar({"uyu"}));
    ASSERT_TRUE(s.has_value()) << s.error().metin;
    // Waiting for the text ensures that the child is really running when it is killed, and that
    // its output is known.
    ASSERT_TRUE(ciktidaBekle(**s, "uyuyor"));
    EXPECT_TRUE((*s)->calisiyorMu());
    EXPECT_GT((*s)->kimlik(), 0);
    auto once = std::chrono::steady_clock::now();
    EXPECT_FALSE((*s)->oldur());
    auto h = (*s)->bekle();
    EXPECT_LT(std::chrono::steady_clock::now() - once, 10s);
    ASSERT_TRUE(h);  // killed is never a clean exit
    EXPECT_FALSE((*s)->calisiyorMu());
    EXPECT_FALSE((*s)->oldur());
    // What was written before the kill stays readable.
    EXPECT_EQ((*s)->cikti(), "uyuyor\n");
}

TEST(Surec, BeklerkenBaskaGorevOldururVeSorar) {
    auto s = surecBaslat(yankiAyar({"uyu"}));
    ASSERT_TRUE(s.has_value());
    ASSERT_TRUE(ciktidaBekle(**s, "uyuyor"));
    Surec& surec = **s;
    // One thread blocks in bekle while another keeps asking for state and output and this one
    // kills the child, all on the same object. A lock held through the wait would block the
    // others.
    auto bekleyen = std::async(std::launch::async, [&] { return surec.bekle(); });
    std::atomic<bool> dur{false};
    std::thread soran([&] {
        while (!dur) {
            surec.calisiyorMu();
            surec.cikti();
            std::this_thread::yield();
        }
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(bekleyen.wait_for(0ms), std::future_status::timeout);
    EXPECT_TRUE(surec.calisiyorMu());
    EXPECT_EQ(surec.cikisKodu(), std::nullopt);  // answers at once while the wait blocks
    EXPECT_FALSE(surec.oldur());
    ASSERT_EQ(bekleyen.wait_for(20s), std::future_status::ready);
    // Must be set before the join, or the asking thread would never leave its loop.
    dur = true;
    soran.join();
    EXPECT_TRUE(bekleyen.get().has_value());
    EXPECT_FALSE(surec.calisiyorMu());
    EXPECT_FALSE(surec.oldur());
}

TEST(Surec, NesneBitinceCocukYasamayaDevamEder) {
    GeciciKlasor k;
    std::string isaret = k / "hala-yasiyor";
    {
        // The child waits 300 ms before it writes the file, long after its object is gone. The
        // file is therefore proof that dropping the object did not kill it.
        auto s = surecBaslat(yankiAyar({"bekle", "300", "dosya", isaret, "evet"}));
        ASSERT_TRUE(s.has_value());
    }  // dropped at once, long before the child writes
    auto son = std::chrono::steady_clock::now() + 20s;
    while (!varMi(isaret) && std::chrono::steady_clock::now() < son) std::this_thread::sleep_for(20ms);
    // The file can exist a moment before its content is written, so a short pause comes before the
    // reading.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(dosyaOku(isaret).value_or(""), "evet");
}

TEST(Surec, BulunamayanProgram) {
    // A bare name is searched for in PATH, a full path is not; both must fail with the name in the
    // message.
    for (std::string ad : {std::string("quorvin-olmayan-program-xyz"), fiksturYolu("olmayan-fikstur")}) {
        SurecAyar a;
        a.program = ad;
        auto s = komutCalistir(a);
        ASSERT_FALSE(s.has_value()) << ad;
        EXPECT_NE(s.error().metin.find(ad), std::string::npos) << s.error().metin;
    }
    EXPECT_EQ(yolundaBul("quorvin-olmayan-program-xyz"), "");
    EXPECT_FALSE(komutCalistir(SurecAyar{}).has_value());
}

TEST(Surec, YoldaBulunur) {
    auto eski = ortamVarsa("PATH");
    std::string ayirici = calistirilabilirEki().empty() ? ":" : ";";
    // The folder that does not exist comes first, so the search has to go on past it. The old
    // value is kept at the end for whatever else needs it.
    ortamAyarla("PATH", "olmayan-klasor" + ayirici + testKlasoru() + ayirici + eski.value_or(""));
    auto yol = yolundaBul("yanki");
    EXPECT_EQ(baglantiCoz(yol).value_or("?"), baglantiCoz(fiksturYolu("yanki")).value_or(""));
    SurecAyar a;
    a.program = "yanki";
    a.argumanlar = {"yaz", "yoldan"};
    a.ciktiYakala = true;
    auto s = komutCalistir(a);
    ASSERT_TRUE(s.has_value()) << s.error().metin;
    EXPECT_EQ(s->cikti, "yoldan");
    if (eski) ortamAyarla("PATH", *eski);
}

TEST(Surec, BaskaCocukAcikkenGirdiSonuGelir) {
    // Children started at the same time must not inherit each other's pipe ends: the stdin of a
    // short child would then stay open inside a sleeping one, and the short child would never end.
    std::vector<std::unique_ptr<Surec>> uyuyanlar;
    // Guards uyuyanlar while the starting thread fills it; after the join it is read without the
    // lock.
    std::mutex m;
    std::atomic<bool> bitti{false};
    std::thread baslatan([&] {
        for (int i = 0; i < 15 && !bitti; ++i) {
            auto s = surecBaslat(yankiAyar({"uyu"}, false));
            if (s) {
                std::lock_guard k(m);
                uyuyanlar.push_back(std::move(*s));
            }
        }
    });
    auto kisa = std::async(std::launch::async, [] {
        int iyi = 0;
        for (int i = 0; i < 15; ++i) {
            auto a = yankiAyar({"girdi"});
            a.girdi = "sır " + std::to_string(i);
            auto s = komutCalistir(a);
            if (s && s->cikti == *a.girdi) ++iyi;
        }
        return iyi;
    });
    // The outcome is stored, not asserted, because the sleepers must be killed first. An early
    // return would leave them running, and a stuck short child can end only when they let go of
    // its pipe.
    bool zamaninda = kisa.wait_for(60s) == std::future_status::ready;
    bitti = true;
    baslatan.join();
    // All are killed before any is waited for, so that no wait depends on a sleeper still running.
    for (auto& s : uyuyanlar) s->oldur();
    for (auto& s : uyuyanlar) s->bekle();
    ASSERT_TRUE(zamaninda) << "a short child waited for a sleeping one";
    EXPECT_EQ(kisa.get(), 15);
    EXPECT_EQ(uyuyanlar.size(), 15u);
}
