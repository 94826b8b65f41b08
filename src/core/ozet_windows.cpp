#include <windows.h>
// bcrypt.h after windows.h: it needs its types (this line keeps the two apart when sorting).
#include <bcrypt.h>

#include <algorithm>

#include "core/ozet.hpp"
#include "core/tutamac.hpp"

namespace {
// The algorithm provider is opened once and kept for the whole run (opening it is slow).
BCRYPT_ALG_HANDLE sha256Saglayici() {
    static BCRYPT_ALG_HANDLE h = [] {
        BCRYPT_ALG_HANDLE a = nullptr;
        if (BCryptOpenAlgorithmProvider(&a, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) a = nullptr;
        return a;
    }();
    return h;
}
}  // namespace

namespace {
bool ozetKapat(BCRYPT_HASH_HANDLE h) noexcept { return BCryptDestroyHash(h) >= 0; }
}  // namespace

struct Sha256::Ic {
    Tutamac<BCRYPT_HASH_HANDLE, ozetKapat, nullptr> ozet;
};

Sha256::Sha256() : ic(std::make_unique<Ic>()) {
    // A failure leaves no hash object; bitir then gives an empty digest, which matches nothing.
    if (auto a = sha256Saglayici()) {
        if (BCryptCreateHash(a, ic->ozet.yaz(), nullptr, 0, nullptr, 0, 0) < 0) ic->ozet.birak();
    }
}

Sha256::~Sha256() = default;

void Sha256::ekle(const void* veri, size_t uzunluk) {
    auto p = static_cast<const unsigned char*>(veri);
    while (ic->ozet && uzunluk > 0) {
        ULONG parca = static_cast<ULONG>(std::min<size_t>(uzunluk, 1u << 30));
        BCryptHashData(ic->ozet.al(), const_cast<PUCHAR>(p), parca, 0);
        p += parca;
        uzunluk -= parca;
    }
}

std::string Sha256::bitir() {
    unsigned char o[32];
    if (!ic->ozet || BCryptFinishHash(ic->ozet.al(), o, sizeof o, 0) < 0) return std::string();
    return std::string(reinterpret_cast<const char*>(o), sizeof o);
}

Sonuc<std::string> guvenliRastgele(size_t n) {
    std::string o(n, '\0');
    for (size_t i = 0; i < n;) {
        ULONG parca = static_cast<ULONG>(std::min<size_t>(n - i, 1u << 30));
        if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(o.data() + i), parca, BCRYPT_USE_SYSTEM_PREFERRED_RNG) <
            0)
            return hataDon("güvenli rastgele sayı üretilemedi");
        i += parca;
    }
    return o;
}
