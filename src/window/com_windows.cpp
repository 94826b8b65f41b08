#include "window/com_windows.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/gunluk.hpp"
#include "core/metin.hpp"

std::mutex isleyiciKilit;
std::vector<std::unique_ptr<Isleyici>> isleyiciler;

namespace {

// The four entry points of the shared table, Windows x64 calling convention, all pointer-sized.
uintptr_t WINAPI sorgula(Isleyici* o, uintptr_t, uintptr_t cikti) {
    // Every interface id is answered with the object itself: the runtime only ever asks for
    // the handler interface it is about to call.
    if (cikti) *reinterpret_cast<void**>(cikti) = o;
    return 0;
}
uintptr_t WINAPI ekle(Isleyici*) { return 1; }
uintptr_t WINAPI birak(Isleyici*) { return 1; }
uintptr_t WINAPI cagrildi(Isleyici* o, uintptr_t a, uintptr_t b) {
    // No exception may cross into the runtime.
    try {
        return o->fn ? o->fn(a, b) : 0;
    } catch (const std::exception& e) {
        gunluk("yerleşik pencere: olay işleyicisi hata verdi: %s", e.what());
    } catch (...) {
        gunluk("yerleşik pencere: olay işleyicisi bilinmeyen bir hata verdi");
    }
    return 0;
}

void* const* tablo = nullptr;  // made once, under isleyiciKilit

}  // namespace

[[noreturn]] void comIc::yuvaHatasi(unsigned yuva) {
    std::fprintf(stderr, "cagir: yuva %u desteklenmiyor\n", yuva);
    std::abort();
}

Isleyici* yeniIsleyici(std::function<uintptr_t(uintptr_t, uintptr_t)> fn) {
    std::lock_guard k(isleyiciKilit);
    if (!tablo) {
        static void* const girisler[4] = {
            reinterpret_cast<void*>(&sorgula),
            reinterpret_cast<void*>(&ekle),
            reinterpret_cast<void*>(&birak),
            reinterpret_cast<void*>(&cagrildi),
        };
        tablo = girisler;
    }
    auto h = std::make_unique<Isleyici>(Isleyici{tablo, std::move(fn)});
    Isleyici* p = h.get();
    isleyiciler.push_back(std::move(h));
    return p;
}

std::string comMetin(uintptr_t p) {
    if (!p) return {};
    const auto* s = reinterpret_cast<const char16_t*>(p);
    size_t n = 0;
    while (s[n]) ++n;
    std::string sonuc = utf8(std::u16string_view(s, n));
    winapi::CoTaskMemFree(reinterpret_cast<void*>(p));
    return sonuc;
}

bool comIc::birak(ComNesne* n) noexcept {
    if (n) n->cagir(2);
    return true;
}

HataVar hrHata(uintptr_t hr, std::string_view adim) {
    if (!basarisiz(hr)) return std::nullopt;
    char t[16];
    std::snprintf(t, sizeof t, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(hr)));
    return Hata(std::string(adim) + ": HRESULT " + t);
}
