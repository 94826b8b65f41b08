/*
 * Holds the tray's menu, its tip text and the mapping from a chosen item to the owner's action,
 * free of platform calls.
 */
#include "window/tepsi.hpp"

#include "core/metin.hpp"
#include "core/urun.hpp"

std::vector<TepsiOgesi> tepsiMenusu() {
    return {
        {tepsiAc, urun().Ad + " penceresini aç"},
        {tepsiAyarlar, "Uygulama ayarları…"},
        {0, ""},
        {tepsiCikis, "Çıkış"},
    };
}

// An identifier without a branch, such as 0, does nothing.
void tepsiSecildi(TepsiSahibi& sahip, int kimlik) {
    if (kimlik == tepsiAc) {
        sahip.one();
    } else if (kimlik == tepsiCikis) {
        sahip.kapatIste();
    } else if (kimlik == tepsiAyarlar) {
        sahip.ayarlariAc();
    }
}

std::string okunmamisIpucu(int sayi) {
    if (sayi <= 0) return urun().Ad;
    return urun().Ad + " — " + std::to_string(sayi) + " okunmamış ileti";
}

std::optional<std::u16string> utf16Kes(std::string_view metin, size_t birim) {
    if (metin.find('\0') != std::string_view::npos) return std::nullopt;
    std::u16string u = utf16(metin);
    if (birim == 0) return std::u16string();
    if (u.size() > birim - 1) {
        // One unit is kept for the closing NUL. With birim 4, "ab" and an emoji make four units,
        // cut to three; the third is half a pair, so two remain.
        size_t n = birim - 1;
        // Cutting between the halves of a pair would leave a broken character.
        if (n > 0 && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
        u.resize(n);
    }
    return u;
}
