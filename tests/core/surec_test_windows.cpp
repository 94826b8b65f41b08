// Windows: exit code of a killed child, the environment block, PATHEXT, hidden start.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <thread>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "yanki_yardim.hpp"

using namespace std::chrono_literals;

TEST(SurecWindows, OldurulenCocukCikisKoduBir) {
    auto s = surecBaslat(yankiAyar({"uyu"}));
    ASSERT_TRUE(s.has_value()) << s.error().metin;
    for (int i = 0; i < 2000 && (*s)->cikti().empty(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE((*s)->oldur());
    auto h = (*s)->bekle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "çıkış kodu 1");
    EXPECT_EQ((*s)->cikisKodu(), 1);
}

TEST(SurecWindows, ProgramlaBitenCocukOnunlaOlur) {
    auto s = surecBaslat(yankiAyar({"birlikte", "uyu"}));
    ASSERT_TRUE(s) << s.error().metin;
    long long cocuk = 0;
    for (int i = 0; i < 2000 && cocuk == 0; ++i) {
        auto c = (*s)->cikti();
        if (auto b = c.find("cocuk "); b != std::string::npos && c.find('\n', b) != std::string::npos)
            cocuk = std::atoll(c.c_str() + b + 6);
        else
            std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(cocuk, 0) << (*s)->cikti() << (*s)->hataCikti();
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(cocuk));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Terminated as a whole: its job's handle closes with it and the job kills the child.
    ASSERT_FALSE((*s)->oldur());
    (*s)->bekle();
    EXPECT_EQ(WaitForSingleObject(h, 5000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the child outlived its program";
    CloseHandle(h);
}

TEST(SurecWindows, OrtamBloguSiraliVeSistemKokuVar) {
    auto a = yankiAyar({"ortamlar"});
    a.ortam = std::vector<std::string>{"ZED=1", "alfa=2", "Beta=ğüş"};
    auto s = yankiCalistir(a);
    EXPECT_EQ(s.cikisKodu, 0) << s.hataCikti;
    // The given entries, sorted without regard to case (Wine adds its own after them).
    std::vector<std::string> verilen, beklenen{"alfa=2", "Beta=ğüş", "ZED=1"};
    bool sistemKoku = false;
    for (const auto& g : bol(s.cikti, '\n')) {
        if (std::find(beklenen.begin(), beklenen.end(), g) != beklenen.end()) verilen.push_back(g);
        // Programs fail without SYSTEMROOT, so it is there although the list lacks it.
        if (basliyor(kucukHarf(g), "systemroot=") && g.size() > 11) sistemKoku = true;
    }
    EXPECT_EQ(verilen, beklenen) << s.cikti;
    EXPECT_TRUE(sistemKoku) << s.cikti;
}

TEST(SurecWindows, YolUzantilari) {
    auto eskiYol = ortamDegeri("PATH");
    auto eskiUz = ortamVarsa("PATHEXT");
    ortamAyarla("PATH", "\"" + testKlasoru() + "\";" + eskiYol);
    auto y = yolundaBul("yanki");
    EXPECT_TRUE(bitiyor(kucukHarf(y), "yanki.exe")) << y;
    EXPECT_EQ(kucukHarf(yolundaBul("yanki.exe")), kucukHarf(y));
    ortamAyarla("PATHEXT", ".COM;.BAT");
    EXPECT_EQ(yolundaBul("yanki"), "");
    EXPECT_FALSE(yolundaBul("yanki.exe").empty());
    ortamAyarla("PATHEXT", ".com;.EXE");
    EXPECT_FALSE(yolundaBul("yanki").empty());
    // A path without extension finds the program too.
    std::string yolsuz = fiksturYolu("yanki");
    yolsuz.resize(yolsuz.size() - 4);
    EXPECT_FALSE(yolundaBul(yolsuz).empty());
    auto s = komutCalistir(yankiAyar({"yaz", "uzantısız"}));
    ortamAyarla("PATH", eskiYol);
    if (eskiUz)
        ortamAyarla("PATHEXT", *eskiUz);
    else
        ortamSil("PATHEXT");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->cikti, "uzantısız");
}

TEST(SurecWindows, GizliBaslatmaCiktiyiBozmaz) {
    auto a = yankiAyar({"yaz", "gizli", "hata", "sessiz", "cikis", "2"});
    a.gizli = true;
    auto s = yankiCalistir(a);
    EXPECT_EQ(s.cikisKodu, 2);
    EXPECT_EQ(s.cikti, "gizli");
    EXPECT_EQ(s.hataCikti, "sessiz");
}

TEST(SurecWindows, TirnakliProgramAdiReddedilir) {
    SurecAyar a;
    a.program = "C:\\a\"b\\x.exe";
    EXPECT_FALSE(surecBaslat(a).has_value());
}
