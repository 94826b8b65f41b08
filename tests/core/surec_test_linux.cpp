// Linux: signals in the exit texts, descriptors, reaping, PATH rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "ortak/yardimci.hpp"
#include "yanki_yardim.hpp"

using namespace std::chrono_literals;

namespace {
std::unique_ptr<Surec> uyuyanBaslat() {
    auto s = surecBaslat(yankiAyar({"uyu"}));
    EXPECT_TRUE(s.has_value());
    if (!s) return nullptr;
    for (int i = 0; i < 2000 && (*s)->cikti().empty(); ++i) std::this_thread::sleep_for(5ms);
    return std::move(*s);
}

// The process state letter from /proc, or 0 when the pid is gone.
char surecDurumu(long long pid) {
    auto stat = dosyaOku("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return 0;
    auto kapanis = stat->rfind(')');
    return kapanis == std::string::npos || kapanis + 2 >= stat->size() ? 0 : (*stat)[kapanis + 2];
}
}  // namespace

bool yasiyorMu(long long pid) {
    auto stat = dosyaOku("/proc/" + std::to_string(pid) + "/stat").value_or("");
    auto son = stat.rfind(')');
    return son != std::string::npos && son + 2 < stat.size() && stat[son + 2] != 'Z';
}

// "cocuk PID" of the fixture's "birlikte", once it has printed it.
long long cocukKimligi(Surec& s) {
    for (int i = 0; i < 2000; ++i) {
        auto c = s.cikti();
        if (auto b = c.find("cocuk "); b != std::string::npos && c.find('\n', b) != std::string::npos)
            return std::atoll(c.c_str() + b + 6);
        std::this_thread::sleep_for(5ms);
    }
    return 0;
}

TEST(SurecLinux, ProgramlaBitenCocukOnunlaOlur) {
    // Killed as a whole, without a chance to clean up: the child still goes.
    auto s = surecBaslat(yankiAyar({"birlikte", "uyu"}));
    ASSERT_TRUE(s) << s.error().metin;
    auto cocuk = cocukKimligi(**s);
    ASSERT_GT(cocuk, 0) << (*s)->cikti() << (*s)->hataCikti();
    EXPECT_TRUE(yasiyorMu(cocuk));
    ASSERT_FALSE((*s)->oldur());
    (*s)->bekle();
    EXPECT_TRUE(bekleKadar([&] { return !yasiyorMu(cocuk); }, 5s)) << "the child outlived its program";
}

TEST(SurecLinux, ProgramlaBitenCocukBaslatanIplikleBitmez) {
    // The parent-death signal belongs to the thread that forked: a child started from a task
    // that then ends (a console request, a restart) must keep running.
    auto a = yankiAyar({"uyu"});
    a.programlaBiter = true;
    Sonuc<std::unique_ptr<Surec>> s = hataDon("başlamadı");
    std::thread([&] { s = surecBaslat(a); }).join();
    ASSERT_TRUE(s) << s.error().metin;
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE((*s)->calisiyorMu());
    EXPECT_EQ((*s)->cikti(), "uyuyor\n");
    ASSERT_FALSE((*s)->oldur());
    (*s)->bekle();
    // A program that cannot run is a start error, as without the signal.
    a.program = "/yok/program";
    EXPECT_FALSE(surecBaslat(a));
    a = yankiAyar({"klasor"});
    a.programlaBiter = true;
    a.klasor = "/tmp";
    auto k = komutCalistir(a);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->cikti, "/tmp\n");
}

TEST(SurecLinux, SinyalMetinleri) {
    auto s = uyuyanBaslat();
    ASSERT_TRUE(s);
    ASSERT_FALSE(s->oldur());
    auto h = s->bekle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "signal: killed");
    EXPECT_EQ(s->cikisKodu(), -1);

    s = uyuyanBaslat();
    ASSERT_TRUE(s);
    ASSERT_EQ(::kill(static_cast<pid_t>(s->kimlik()), SIGTERM), 0);
    h = s->bekle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "signal: terminated");
    EXPECT_EQ(s->cikisKodu(), -1);
}

TEST(SurecLinux, YoksayilanSinyallerCocugaGecmez) {
    // This process ignores SIGTERM; the child must still die of it.
    auto eski = ::signal(SIGTERM, SIG_IGN);
    auto s = uyuyanBaslat();
    ::signal(SIGTERM, eski);
    ASSERT_TRUE(s);
    ::kill(static_cast<pid_t>(s->kimlik()), SIGTERM);
    auto h = s->bekle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "signal: terminated");
}

TEST(SurecLinux, CocukYalnizKendiUclariniAlir) {
    // A descriptor opened elsewhere in the program without close-on-exec stays here.
    int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, 57), 57);
    SurecAyar a;
    a.program = "sh";
    a.argumanlar = {"-c", "ls /proc/self/fd"};
    a.ciktiYakala = true;
    auto s = komutCalistir(a);
    ::close(57);
    ::close(fd);
    ASSERT_TRUE(s.has_value()) << s.error().metin;
    auto fdler = bol(kirp(s->cikti), '\n');
    // 0, 1, 2 and the folder that ls reads.
    EXPECT_LE(fdler.size(), 4u) << s->cikti;
    EXPECT_EQ(std::find(fdler.begin(), fdler.end(), "57"), fdler.end()) << s->cikti;
}

TEST(SurecLinux, BeklenmeyenCocukDaToplanir) {
    long long pid;
    {
        auto s = surecBaslat(yankiAyar({"cikis", "0"}));
        ASSERT_TRUE(s.has_value());
        pid = (*s)->kimlik();
    }
    // No zombie remains once the child has ended, although nobody called bekle.
    char durum = 'Z';
    for (int i = 0; i < 500 && (durum = surecDurumu(pid)) == 'Z'; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_NE(durum, 'Z');
}

TEST(SurecLinux, YolKurallari) {
    auto sh = yolundaBul("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(sh[0], '/');
    EXPECT_EQ(yolundaBul(sh), sh);  // a path is taken as it is
    GeciciKlasor k;
    ASSERT_FALSE(dosyaYaz(k / "quorvin-calismaz", "#!/bin/sh\n", 0644));
    ASSERT_FALSE(dosyaYaz(k / "quorvin-calisir", "#!/bin/sh\necho tamam\n", 0755));
    ASSERT_FALSE(klasorOlustur(k / "quorvin-klasor"));
    auto eski = ortamDegeri("PATH");
    ortamAyarla("PATH", k.yol() + ":" + eski);
    EXPECT_EQ(yolundaBul("quorvin-calismaz"), "");  // not executable
    EXPECT_EQ(yolundaBul("quorvin-klasor"), "");
    EXPECT_EQ(yolundaBul("quorvin-calisir"), k / "quorvin-calisir");
    SurecAyar a;
    a.program = "quorvin-calisir";
    a.ciktiYakala = true;
    auto s = komutCalistir(a);
    ortamAyarla("PATH", eski);
    ASSERT_TRUE(s.has_value()) << s.error().metin;
    EXPECT_EQ(s->cikti, "tamam\n");
    a.program = k / "quorvin-calismaz";
    auto y = komutCalistir(a);
    ASSERT_FALSE(y.has_value());
    EXPECT_EQ(y.error().metin, "program başlatılamadı: " + (k / "quorvin-calismaz") + ": erişim izni yok");
}
