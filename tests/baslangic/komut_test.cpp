// The command-line rules and the naming rule of the operating system.
#include <gtest/gtest.h>

#include <array>

#include "core/platform.hpp"
#include "program/baslangic.hpp"

namespace {

using Argumanlar = std::vector<std::string>;

// Checks decisions that depend only on their arguments, mostly as tables of input and expected
// result, and ends with one call that asks the running system for its name. The switch comparison
// comes first because the kiosk rule builds on the same whole-word, case-blind matching. A new
// case is normally just a new row.
TEST(Anahtar, ButunOlarakVeHarfKatlanarakKarsilastirilir) {
    struct Vaka {
        const char* arguman;
        const char* anahtar;
        bool var;
    };
    const Vaka vakalar[] = {
        {"--kiosk", "--kiosk", true},
        {"--KIOSK", "--kiosk", true},
        {"--KiOsK", "--kiosk", true},
        {"--\u212Aiosk", "--kiosk", true},  // KELVIN SIGN folds to "k"
        {"-V", "-v", true},
        {"--kiosk=1", "--kiosk", false},
        {"--kiosk ", "--kiosk", false},
        {"-kiosk", "--kiosk", false},
        {"kiosk", "--kiosk", false},
        {"--kios", "--kiosk", false},
        {"--SERV\u0130S", "--servis", false},  // dotted capital I has no simple folding
        {"--servıs", "--servis", false},       // nor does dotless i fold to i
    };
    // The switch sits between two other arguments, so a search that looked only at the first or
    // last one would fail.
    for (const auto& v : vakalar) EXPECT_EQ(anahtarVar({"once", v.arguman, "sonra"}, v.anahtar), v.var) << v.arguman;
}

// The order of precedence is "--kiosk", "--pencere", the stored value, then the product default.
// In the last row "--pencere=0" is not the switch, so the stored true decides.
TEST(Kiosk, KuralSirasi) {
    struct Vaka {
        Argumanlar argumanlar;
        // Three states: nullopt means nothing was stored and lets the default through, while a
        // stored false overrides it.
        std::optional<bool> kayitli;
        bool urunVarsayilani;
        bool acik;
    };
    const Vaka vakalar[] = {
        {{}, std::nullopt, false, false},
        {{}, std::nullopt, true, true},
        {{}, false, true, false},  // a stored false wins over the product's default
        {{}, true, false, true},
        {{"--kiosk"}, false, false, true},
        {{"--pencere"}, true, true, false},
        {{"--pencere", "--KIOSK"}, false, false, true},  // "--kiosk" wins, whatever the order
        {{"--kiosk", "--pencere"}, false, false, true},
        {{"--kiosk=1", "-kiosk"}, std::nullopt, false, false},
        {{"--pencere=0"}, true, false, true},
    };
    for (const auto& v : vakalar) {
        std::string ad;
        for (const auto& a : v.argumanlar) ad += a + " ";
        EXPECT_EQ(kioskKarari(v.argumanlar, v.kayitli, v.urunVarsayilani), v.acik) << ad;
    }
}

// The prefix must open the argument, in any letter case, and the match comes back undecoded, with
// its escapes and spaces. An empty result means none was found, which a bare "mailto:" is not.
TEST(Mailto, IlkUygunArgumanYazildigiGibi) {
    EXPECT_EQ(mailtoBul({}), "");
    EXPECT_EQ(mailtoBul({"--kiosk", "mail:x", "xmailto:a"}), "");
    EXPECT_EQ(mailtoBul({"--kiosk", "MailTo:Ali@Ornek.com", "mailto:ikinci@ornek.com"}), "MailTo:Ali@Ornek.com");
    EXPECT_EQ(mailtoBul({"mailto:"}), "mailto:");
    EXPECT_EQ(mailtoBul({"MAILTO:a@b.c?subject=Merhaba%20D%C3%BCnya&body=x y"}),
              "MAILTO:a@b.c?subject=Merhaba%20D%C3%BCnya&body=x y");
}

TEST(IsletimAdi, YetmisBaytaKadarVeX64) {
    // Product name, build number, expected name. A client build of 22000 or more turns "10" into
    // "11", 19045 does not, and a build that is no number leaves the version alone. "Microsoft" is
    // added only where it is missing, and an empty name stays empty.
    const std::array<std::array<std::string, 3>, 7> kayitlar = {{
        {"Windows 10 Pro", "22631", "Microsoft Windows 11 Pro"},
        {"Windows 10 Pro", "22000", "Microsoft Windows 11 Pro"},
        {"Windows 10 Pro", "19045", "Microsoft Windows 10 Pro"},
        {"Windows 10 Enterprise", "yok", "Microsoft Windows 10 Enterprise"},
        {"Microsoft Windows 10", "26100", "Microsoft Windows 11"},
        {"Windows Server 2022 Standard", "20348", "Microsoft Windows Server 2022 Standard"},
        {"", "22631", ""},
    }};
    for (const auto& [urunAdi, yapi, beklenen] : kayitlar) EXPECT_EQ(windowsAdiKayittan(urunAdi, yapi), beklenen);
    EXPECT_EQ(isletimAdiBicimle("", "Windows"), "Windows x64");
    EXPECT_EQ(isletimAdiBicimle("", "Linux"), "Linux x64");
    EXPECT_EQ(isletimAdiBicimle("Microsoft Windows 11 Pro", "Windows"), "Microsoft Windows 11 Pro x64");
    std::string uzun(100, 'a');
    // The limit covers the name without its suffix: 100 bytes are cut to 70, and " x64" then makes
    // 74.
    EXPECT_EQ(isletimAdiBicimle(uzun, "Windows"), std::string(70, 'a') + " x64");
    EXPECT_EQ(isletimAdiBicimle(std::string(70, 'b'), "Windows"), std::string(70, 'b') + " x64");
    // "ü" takes bytes 70 and 71: cutting between them would leave broken UTF-8.
    std::string sinir = std::string(69, 'c') + "ü" + "zz";
    EXPECT_EQ(isletimAdiBicimle(sinir, "Windows"), std::string(69, 'c') + " x64");
    // Here "ü" takes bytes 69 and 70 and just fits, so only "zz" is dropped.
    std::string tam = std::string(68, 'c') + "ü" + "zz";
    EXPECT_EQ(isletimAdiBicimle(tam, "Windows"), std::string(68, 'c') + "ü x64");
}

TEST(IsletimAdi, BuSistemde) {
    auto ad = isletimAdi();
    // Must stop the test on failure: with fewer than 4 bytes the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GT(ad.size(), 4u);
    EXPECT_LE(ad.size(), 74u);
    EXPECT_EQ(ad.substr(ad.size() - 4), " x64");
}

}  // namespace
