// The handle owner: closes exactly once, moves leave the source empty, a handed-out handle is
// never closed, and a failed close is reported.
#include "core/tutamac.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> kapananlar;
bool kapanisBasarili = true;

bool sayarakKapat(int h) noexcept {
    kapananlar.push_back(h);
    return kapanisBasarili;
}

using SayacTutamaci = Tutamac<int, sayarakKapat, -1>;

int eksiIki() noexcept { return -2; }
using IslevliBos = Tutamac<int, sayarakKapat, eksiIki>;

class TutamacTest : public ::testing::Test {
protected:
    void SetUp() override {
        kapananlar.clear();
        kapanisBasarili = true;
    }
};

}  // namespace

TEST_F(TutamacTest, BirKezKapanirTasimaKaynagiBosaltir) {
    {
        SayacTutamaci a(3);
        SayacTutamaci b(std::move(a));
        EXPECT_FALSE(a.gecerli());
        EXPECT_EQ(b.al(), 3);
        SayacTutamaci c(5);
        c = std::move(b);  // 5 closes now, 3 moves over
        EXPECT_EQ(kapananlar, std::vector<int>{5});
        c = std::move(c);  // self-move keeps the handle
        EXPECT_EQ(c.al(), 3);
        SayacTutamaci bos;
        EXPECT_FALSE(bos);
    }
    EXPECT_EQ(kapananlar, (std::vector<int>{5, 3}));
}

TEST_F(TutamacTest, BirakmaVeSifirlama) {
    {
        SayacTutamaci a(7);
        EXPECT_EQ(a.birak(), 7);
        EXPECT_EQ(a.al(), -1);
        a.sifirla(8);
        a.sifirla(9);
        *a.yaz() = 10;  // closes 9, takes 10 through the out-parameter
    }
    EXPECT_EQ(kapananlar, (std::vector<int>{8, 9, 10}));
}

TEST_F(TutamacTest, KapanisHatasiBildirilirBosIslevdenGelir) {
    SayacTutamaci a(4);
    kapanisBasarili = false;
    EXPECT_FALSE(a.kapat());
    EXPECT_TRUE(a.kapat());  // empty now: nothing to close, nothing failed
    EXPECT_EQ(kapananlar, std::vector<int>{4});

    IslevliBos b;
    EXPECT_EQ(b.al(), -2);
    IslevliBos c(-1);  // -1 is a real handle for this kind
    EXPECT_TRUE(c.gecerli());
}
