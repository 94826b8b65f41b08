#include <dlfcn.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "core/linux_ic.hpp"
#include "core/ozet.hpp"

namespace {

// The crypto library is opened with the first digest: a window that never downloads does not
// map it (about 1.4 MB of its resident memory).
struct Kripto {
    EVP_MD_CTX* (*ctx_new)();
    void (*ctx_free)(EVP_MD_CTX*);
    const EVP_MD* (*sha256)();
    int (*init)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
    int (*update)(EVP_MD_CTX*, const void*, size_t);
    int (*final)(EVP_MD_CTX*, unsigned char*, unsigned int*);
};

// Null when the library or one of its functions is missing: every digest then comes out empty,
// which no expected digest matches.
const Kripto* kripto() {
    static const Kripto* k = []() -> const Kripto* {
        void* m = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!m) return nullptr;
        Kripto c{};
        bool tamam = true;
        auto bagla = [&](auto& islev, const char* ad) { tamam = linuxIc::islevBagla(m, islev, ad) && tamam; };
        bagla(c.ctx_new, "EVP_MD_CTX_new");
        bagla(c.ctx_free, "EVP_MD_CTX_free");
        bagla(c.sha256, "EVP_sha256");
        bagla(c.init, "EVP_DigestInit_ex");
        bagla(c.update, "EVP_DigestUpdate");
        bagla(c.final, "EVP_DigestFinal_ex");
        return tamam ? new Kripto(c) : nullptr;
    }();
    return k;
}

}  // namespace

struct Sha256::Ic {
    const Kripto* k = kripto();
    EVP_MD_CTX* ctx = k ? k->ctx_new() : nullptr;
    ~Ic() {
        if (ctx) k->ctx_free(ctx);
    }
};

Sha256::Sha256() : ic(std::make_unique<Ic>()) {
    // Only allocation can fail here; a null context then makes every later call a no-op.
    if (ic->ctx && ic->k->init(ic->ctx, ic->k->sha256(), nullptr) != 1) {
        ic->k->ctx_free(ic->ctx);
        ic->ctx = nullptr;
    }
}

Sha256::~Sha256() = default;

void Sha256::ekle(const void* veri, size_t uzunluk) {
    if (ic->ctx && uzunluk > 0) ic->k->update(ic->ctx, veri, uzunluk);
}

std::string Sha256::bitir() {
    unsigned char ozet[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!ic->ctx || ic->k->final(ic->ctx, ozet, &n) != 1) return std::string();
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
