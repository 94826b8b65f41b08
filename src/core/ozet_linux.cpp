#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>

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

// Straight from the kernel: the window's key at start would otherwise set up the crypto
// library's own generator (and its memory) in every process.
Sonuc<std::string> guvenliRastgele(size_t n) {
    std::string o(n, '\0');
    for (size_t i = 0; i < n;) {
        ssize_t r = ::getrandom(o.data() + i, n - i, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return hataDon("güvenli rastgele sayı üretilemedi");
        i += static_cast<size_t>(r);
    }
    return o;
}
