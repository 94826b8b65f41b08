// The window layer's own identity: the window class and the quit request.
#include "window/pencere.hpp"

#include <gtest/gtest.h>

#include "window/yerlesik.hpp"

namespace {

TEST(Pencere, SinifAdi) { EXPECT_EQ(pencereSinifi, u"QuorvinUygulama"); }

TEST(Pencere, CikisIstegiBirKisilik) {
    while (cikisIstegi.dene()) {
    }
    EXPECT_TRUE(cikisIstegi.koy(Bos{}));
    EXPECT_FALSE(cikisIstegi.koy(Bos{})) << "a second request is not queued and does not block";
    EXPECT_TRUE(cikisIstegi.dene().has_value());
    EXPECT_FALSE(cikisIstegi.dene().has_value());
}

}  // namespace
