// Environment variables of this process and the merge for a child's environment.
#include "core/ortam.hpp"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Ortam, AyarlaOkuSil) {
    ortamAyarla("QUORVIN_ORTAM_DENEME", "değer ğüşİ = eşit");
    EXPECT_EQ(ortamDegeri("QUORVIN_ORTAM_DENEME"), "değer ğüşİ = eşit");
    EXPECT_EQ(ortamVarsa("QUORVIN_ORTAM_DENEME"), std::optional<std::string>("değer ğüşİ = eşit"));
    auto liste = ortamListesi();
    EXPECT_NE(std::find(liste.begin(), liste.end(), "QUORVIN_ORTAM_DENEME=değer ğüşİ = eşit"), liste.end());
    // Set but empty differs from unset.
    ortamAyarla("QUORVIN_ORTAM_DENEME", "");
    EXPECT_EQ(ortamVarsa("QUORVIN_ORTAM_DENEME"), std::optional<std::string>(""));
    ortamSil("QUORVIN_ORTAM_DENEME");
    EXPECT_EQ(ortamVarsa("QUORVIN_ORTAM_DENEME"), std::nullopt);
    EXPECT_EQ(ortamDegeri("QUORVIN_ORTAM_DENEME"), "");
    liste = ortamListesi();
    EXPECT_TRUE(std::none_of(liste.begin(), liste.end(),
                             [](const std::string& g) { return g.rfind("QUORVIN_ORTAM_DENEME=", 0) == 0; }));
    // A long value (beyond any first guess of a buffer size).
    std::string uzun(5000, 'u');
    ortamAyarla("QUORVIN_ORTAM_UZUN", uzun);
    EXPECT_EQ(ortamDegeri("QUORVIN_ORTAM_UZUN"), uzun);
    ortamSil("QUORVIN_ORTAM_UZUN");
}

TEST(Ortam, BirlestirEklerAyniAdiDegistirir) {
    std::vector<std::string> taban{"A=1", "B=2", "C=3=üç", "=C:=C:\\x"};
    EXPECT_EQ(ortamBirlestir(taban, {"B=20", "D=4"}),
              (std::vector<std::string>{"A=1", "C=3=üç", "=C:=C:\\x", "B=20", "D=4"}));
    // Within the additions the last one of a name wins; an empty value is still a value.
    EXPECT_EQ(ortamBirlestir(taban, {"C=x", "C="}), (std::vector<std::string>{"A=1", "B=2", "=C:=C:\\x", "C="}));
    EXPECT_EQ(ortamBirlestir(taban, {}), taban);
    EXPECT_EQ(ortamBirlestir({}, {"X=1"}), std::vector<std::string>{"X=1"});
    // A name is compared whole, not as a prefix.
    EXPECT_EQ(ortamBirlestir({"AB=1", "A=2"}, {"A=3"}), (std::vector<std::string>{"AB=1", "A=3"}));
}
