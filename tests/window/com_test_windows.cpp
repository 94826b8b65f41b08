// The COM call layer by itself: the shared handler table, calls by slot with each argument kind,
// texts from the runtime and the HRESULT rule.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <thread>

#include "window/com_windows.hpp"
#include "window/tarayici.hpp"
#include "window/tepsi_windows.hpp"

namespace {

// An object of the test's own: every slot records its arguments.
struct kayitNesnesi {
    void* const* vtbl;
    std::array<uintptr_t, 4> son{};
    unsigned yuva = 0;
    std::u16string metin;  // a text argument in the first place, when one was passed
};

template <unsigned Y>
uintptr_t WINAPI kaydet(kayitNesnesi* o, uintptr_t a, uintptr_t b, uintptr_t c) {
    o->yuva = Y;
    o->son = {reinterpret_cast<uintptr_t>(o), a, b, c};
    return 0xABCD00000000ull | Y;
}
template <size_t... I>
std::array<void*, sizeof...(I)> tablo(std::index_sequence<I...>) {
    return {reinterpret_cast<void*>(&kaydet<I>)...};
}
const auto kayitTablosu = tablo(std::make_index_sequence<128>{});

uintptr_t invoke(Isleyici* h, uintptr_t a, uintptr_t b) {
    auto f = reinterpret_cast<uintptr_t(WINAPI*)(Isleyici*, uintptr_t, uintptr_t)>(h->vtbl[3]);
    return f(h, a, b);
}

TEST(ComKatmani, IsleyiciTablosu) {
    Isleyici* h = yeniIsleyici([](uintptr_t a, uintptr_t b) -> uintptr_t { return a * 10 + b; });
    Isleyici* g = yeniIsleyici([](uintptr_t, uintptr_t) -> uintptr_t { throw 1; });
    EXPECT_EQ(h->vtbl, g->vtbl) << "one table for every handler";
    EXPECT_EQ(reinterpret_cast<void*>(h), reinterpret_cast<void*>(&h->vtbl)) << "the runtime calls through offset 0";

    auto qi = reinterpret_cast<uintptr_t(WINAPI*)(Isleyici*, const GUID*, void**)>(h->vtbl[0]);
    auto ref = reinterpret_cast<uintptr_t(WINAPI*)(Isleyici*)>(h->vtbl[1]);
    auto rel = reinterpret_cast<uintptr_t(WINAPI*)(Isleyici*)>(h->vtbl[2]);
    GUID herhangi{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    void* cikti = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(qi(h, &herhangi, &cikti)), 0u);
    EXPECT_EQ(cikti, h);
    EXPECT_EQ(static_cast<uint32_t>(qi(h, nullptr, nullptr)), 0u) << "a null out address is not written";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(ref(h)), 1u);
        EXPECT_EQ(static_cast<uint32_t>(rel(h)), 1u);
    }
    EXPECT_EQ(invoke(h, 4, 2), 42u) << "still usable after any number of releases";
    EXPECT_EQ(invoke(g, 0, 0), 0u) << "an exception never reaches the runtime";
}

TEST(ComKatmani, IkiIpliktenAyniAndaIsleyici) {
    size_t once;
    {
        std::lock_guard k(isleyiciKilit);
        once = isleyiciler.size();
    }
    std::atomic<int> hazir{0};
    Isleyici* yapilan[2] = {};
    auto yap = [&](int i) {
        // Both threads start making their handler at the same moment.
        ++hazir;
        while (hazir < 2) std::this_thread::yield();
        yapilan[i] = yeniIsleyici([i](uintptr_t, uintptr_t) -> uintptr_t { return i; });
    };
    std::thread a(yap, 0), b(yap, 1);
    a.join();
    b.join();
    ASSERT_TRUE(yapilan[0] && yapilan[1]);
    EXPECT_EQ(yapilan[0]->vtbl, yapilan[1]->vtbl);
    std::lock_guard k(isleyiciKilit);
    EXPECT_EQ(isleyiciler.size(), once + 2);
    int bulunan = 0;
    for (const auto& h : isleyiciler) bulunan += h.get() == yapilan[0] || h.get() == yapilan[1];
    EXPECT_EQ(bulunan, 2);
}

TEST(ComKatmani, YuvaIleCagriVeArgumanTurleri) {
    kayitNesnesi o{kayitTablosu.data()};
    auto* n = reinterpret_cast<ComNesne*>(&o);

    EXPECT_EQ(n->cagir(127), 0xABCD00000000ull | 127) << "the raw pointer-sized result";
    EXPECT_EQ(o.son[0], reinterpret_cast<uintptr_t>(&o)) << "the object's own address first";

    n->cagir(5, uintptr_t{0x1234}, int32_t{-1});
    EXPECT_EQ(o.yuva, 5u);
    EXPECT_EQ(o.son[1], 0x1234u);
    EXPECT_EQ(static_cast<uint32_t>(o.son[2]), 0xFFFFFFFFu);

    // The text is a UTF-16 copy alive during the call; a NUL inside passes null, empty a lone NUL.
    static std::u16string gorulen;
    static const void* const metinTablosu[] = {
        reinterpret_cast<void*>(+[](kayitNesnesi*, const char16_t* s) -> uintptr_t {
            gorulen = s ? std::u16string(s) + u"|" : u"<null>";
            return 0;
        }),
    };
    struct {
        const void* const* vtbl;
    } metinNesnesi{metinTablosu - 0};
    // Slot 0 of this table reads the text.
    auto* m = reinterpret_cast<ComNesne*>(&metinNesnesi);
    m->cagir(0, std::string("çağrı €"));
    EXPECT_EQ(gorulen, u"çağrı €|");
    m->cagir(0, std::string(""));
    EXPECT_EQ(gorulen, u"|");
    m->cagir(0, std::string("a\0b", 3));
    EXPECT_EQ(gorulen, u"<null>");

    winapi::rect r{1, 2, 3, 4};
    uint32_t u32 = 0;
    int64_t jeton = 0;
    uintptr_t isaretci = 0;
    Isleyici* h = yeniIsleyici(nullptr);
    n->cagir(9, &r, &u32, &jeton);
    EXPECT_EQ(o.son[1], reinterpret_cast<uintptr_t>(&r));
    EXPECT_EQ(o.son[2], reinterpret_cast<uintptr_t>(&u32));
    EXPECT_EQ(o.son[3], reinterpret_cast<uintptr_t>(&jeton));
    n->cagir(10, &isaretci, h);
    EXPECT_EQ(o.son[1], reinterpret_cast<uintptr_t>(&isaretci));
    EXPECT_EQ(o.son[2], reinterpret_cast<uintptr_t>(h));
}

TEST(ComKatmaniDeath, YuvaSiniriAsilinca) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kayitNesnesi o{kayitTablosu.data()};
    auto* n = reinterpret_cast<ComNesne*>(&o);
    EXPECT_DEATH(n->cagir(128), "cagir");
}

TEST(ComKatmani, MetinVeHresult) {
    EXPECT_EQ(comMetin(0), "");
    const char16_t kaynak[] = u"a\xD800z\u00e7";  // an unpaired high surrogate
    auto* p = static_cast<char16_t*>(CoTaskMemAlloc(sizeof kaynak));
    std::memcpy(p, kaynak, sizeof kaynak);
    EXPECT_EQ(comMetin(reinterpret_cast<uintptr_t>(p)), "a\xEF\xBF\xBDz\xC3\xA7");

    EXPECT_FALSE(hrHata(0, "a"));
    EXPECT_FALSE(hrHata(1, "a"));
    EXPECT_FALSE(hrHata(0xFFFFFFFF00000000ull, "a")) << "only the low 32 bits count";
    auto h = hrHata(0x80004005, "denetleyici");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->metin, "denetleyici: HRESULT 0x80004005") << "the step and the HRESULT, for the log";
}

TEST(ComKatmani, SabitDiziyeKopyalamaCiftiBolmez) {
    winapi::notifyIconData d{};
    utf16Kopyala(d.Ipucu, std::string(126, 'x') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(std::char_traits<wchar_t>::length(d.Ipucu), 126u);
    utf16Kopyala(d.BilgiBaslik, std::string(80, 'b'));
    EXPECT_EQ(std::char_traits<wchar_t>::length(d.BilgiBaslik), 63u);
    utf16Kopyala(d.Bilgi, "önce");
    utf16Kopyala(d.Bilgi, std::string("so\0n", 4));
    EXPECT_EQ(std::wstring(d.Bilgi), L"önce") << "a text with a NUL leaves the array as it was";
}

}  // namespace
