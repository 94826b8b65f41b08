// SHA-256 against the standard test vectors, and the secure random source.
#include "core/ozet.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/metin.hpp"

TEST(Ozet, StandartVektorler) {
    // The 56-byte text matters for padding: with the marker byte and the 8-byte length it needs 65
    // bytes, one more than a block, so a second block is filled.
    struct {
        std::string veri;
        const char* ozet;
    } tablo[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const auto& t : tablo) {
        EXPECT_EQ(sha256Hex(t.veri), t.ozet) << t.veri;
        // The incremental way must agree with the one-call way, and its raw 32 bytes with their
        // hex form.
        Sha256 s;
        s.ekle(t.veri);
        auto ham = s.bitir();
        EXPECT_EQ(ham.size(), 32u);
        EXPECT_EQ(onaltilik(ham), t.ozet);
    }
}

TEST(Ozet, MilyonAParcaParca) {
    const char* beklenen = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    std::string bin(1000, 'a');
    Sha256 esit;
    for (int i = 0; i < 1000; ++i) esit.ekle(bin);
    EXPECT_EQ(esit.bitirHex(), beklenen);
    // Chunks that never line up with the 64-byte block, empty ones among them.
    Sha256 duzensiz;
    std::string a(1000000, 'a');
    size_t i = 0, boy = 1;
    while (i < a.size()) {
        // The last chunk is cut to what is left.
        size_t n = std::min(boy, a.size() - i);
        duzensiz.ekle(a.data() + i, n);
        duzensiz.ekle(a.data() + i, 0);
        i += n;
        // The sizes run 1, 8, 57, 400, 2801, 9635 and so on. The added 1 keeps them from ever
        // being 0, which would stop the loop from advancing.
        boy = boy * 7 % 9973 + 1;
    }
    EXPECT_EQ(duzensiz.bitirHex(), beklenen);
}

TEST(Ozet, IkiliVeri) {
    std::string v;
    for (int i = 0; i < 256; ++i) v += static_cast<char>(i);
    // Same digest whole or byte by byte, the NUL byte included.
    Sha256 s;
    for (char c : v) s.ekle(&c, 1);
    EXPECT_EQ(s.bitirHex(), sha256Hex(v));
    EXPECT_EQ(sha256Hex(v), "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880");
}

TEST(Rastgele, UzunlukVeFarklilik) {
    // Asking for nothing succeeds with an empty result; it is not an error.
    auto bos = guvenliRastgele(0);
    ASSERT_TRUE(bos.has_value());
    EXPECT_TRUE(bos->empty());
    auto a = guvenliRastgele(32), b = guvenliRastgele(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(b->size(), 32u);
    // Two equal draws of 32 bytes have a chance of 1 in 2^256, so equality means a broken source.
    EXPECT_NE(*a, *b);
    auto c = guvenliRastgele(1 << 20);
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(c->size(), 1u << 20);
    // A megabyte of real randomness holds every byte value.
    std::set<unsigned char> degerler(c->begin(), c->end());
    EXPECT_EQ(degerler.size(), 256u);
}
