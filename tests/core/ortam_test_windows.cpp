/*
 * Checks that variable names ignore case on Windows, both in the merge and in the process's own
 * environment, and that yoneticiMi answers false.
 */
#include <gtest/gtest.h>

#include "core/ortam.hpp"

TEST(OrtamWindows, AdlarHarfDuyarsiz) {
    EXPECT_EQ(ortamBirlestir({"Path=C:\\a", "X=1", "SystemRoot=C:\\windows"}, {"PATH=C:\\b", "x=2"}),
              (std::vector<std::string>{"SystemRoot=C:\\windows", "PATH=C:\\b", "x=2"}));
    ortamAyarla("Quorvin_Karisik", "1");
    EXPECT_EQ(ortamDegeri("QUORVIN_KARISIK"), "1");
    ortamSil("quorvin_karisik");
    EXPECT_EQ(ortamVarsa("Quorvin_Karisik"), std::nullopt);
}

TEST(OrtamWindows, YoneticiHicDegil) { EXPECT_FALSE(yoneticiMi()); }
