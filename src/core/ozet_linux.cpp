#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "core/ozet.hpp"

struct Sha256::Ic {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Ic() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : ic(std::make_unique<Ic>()) {
    // Only allocation can fail here; a null context then makes every later call a no-op.
    if (ic->ctx) EVP_DigestInit_ex(ic->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::ekle(const void* veri, size_t uzunluk) {
    if (ic->ctx && uzunluk > 0) EVP_DigestUpdate(ic->ctx, veri, uzunluk);
}

std::string Sha256::bitir() {
    unsigned char ozet[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!ic->ctx || EVP_DigestFinal_ex(ic->ctx, ozet, &n) != 1) return std::string();
    return std::string(reinterpret_cast<const char*>(ozet), n);
}

Sonuc<std::string> guvenliRastgele(size_t n) {
    std::string o(n, '\0');
    for (size_t i = 0; i < n;) {
        int parca = static_cast<int>(std::min<size_t>(n - i, INT_MAX));
        if (RAND_bytes(reinterpret_cast<unsigned char*>(o.data() + i), parca) != 1)
            return hataDon("güvenli rastgele sayı üretilemedi");
        i += static_cast<size_t>(parca);
    }
    return o;
}
