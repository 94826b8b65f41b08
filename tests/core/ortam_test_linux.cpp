/*
 * Checks that names differing in case stay separate on Linux and yoneticiMi follows the effective
 * user.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/ortam.hpp"

TEST(OrtamLinux, AdlarHarfDuyarli) {
    EXPECT_EQ(ortamBirlestir({"Path=/a", "X=1"}, {"PATH=/b"}), (std::vector<std::string>{"Path=/a", "X=1", "PATH=/b"}));
}

TEST(OrtamLinux, YoneticiEtkinKullanicidir) { EXPECT_EQ(yoneticiMi(), ::geteuid() == 0); }
