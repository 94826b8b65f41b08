#pragma once
// SHA-256 (OpenSSL on Linux, BCrypt on Windows) and the secure random source.
#include <memory>
#include <string>
#include <string_view>

#include "core/hata.hpp"

// Incremental SHA-256: hash while streaming a download.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void ekle(const void* veri, size_t uzunluk);
    void ekle(std::string_view veri) { ekle(veri.data(), veri.size()); }
    // The 32-byte digest; the object may not be used afterwards.
    std::string bitir();
    // Lower-case hex of the digest.
    std::string bitirHex();

private:
    struct Ic;
    std::unique_ptr<Ic> ic;
};

std::string sha256Hex(std::string_view veri);

// n bytes from the operating system's cryptographically secure source.
Sonuc<std::string> guvenliRastgele(size_t n);
