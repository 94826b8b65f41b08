#pragma once
// Raw COM by slot: a method of an interface is called by its index in the object's table of
// functions, with arguments of a small fixed set of kinds, and callbacks are objects of our own
// whose one shared table runs an action. No type library, wrapper or interface query.
// Windows only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hata.hpp"
#include "core/metin.hpp"
#include "core/tutamac.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"

struct Isleyici;

namespace comIc {
// One argument as the callee gets it: pointer-sized. A text keeps its UTF-16 copy for the call.
struct Arguman {
    uintptr_t deger = 0;
    std::optional<GenisMetin> metin;
    uintptr_t ver() const { return metin ? reinterpret_cast<uintptr_t>(metin->ptr()) : deger; }
};
inline Arguman arguman(uintptr_t v) { return {v, std::nullopt}; }
inline Arguman arguman(int32_t v) { return {static_cast<uintptr_t>(static_cast<intptr_t>(v)), std::nullopt}; }
// A text holding a NUL reaches the callee as a null pointer.
inline Arguman arguman(std::string_view s) { return {0, GenisMetin(s)}; }
inline Arguman arguman(const std::string& s) { return arguman(std::string_view(s)); }
inline Arguman arguman(const char* s) { return arguman(std::string_view(s)); }
inline Arguman arguman(Isleyici* h) { return {reinterpret_cast<uintptr_t>(h), std::nullopt}; }
inline Arguman arguman(uint32_t* p) { return {reinterpret_cast<uintptr_t>(p), std::nullopt}; }
inline Arguman arguman(winapi::rect* p) { return {reinterpret_cast<uintptr_t>(p), std::nullopt}; }
inline Arguman arguman(int64_t* p) { return {reinterpret_cast<uintptr_t>(p), std::nullopt}; }
inline Arguman arguman(uintptr_t* p) { return {reinterpret_cast<uintptr_t>(p), std::nullopt}; }
// Every other kind (a bare null, a bool, a wider integer, any other pointer) does not compile.
template <class T>
Arguman arguman(T) = delete;

// A slot above 127 is a programming error: the program stops.
[[noreturn]] void yuvaHatasi(unsigned yuva);
}  // namespace comIc

// An interface pointer as the runtime hands it out. The shell never frees one.
struct ComNesne {
    void* const* vtbl;

    template <class... A>
    uintptr_t cagir(unsigned yuva, const A&... a) {
        if (yuva > 127) comIc::yuvaHatasi(yuva);
        // The copies live in this array until the call has returned.
        std::array<comIc::Arguman, sizeof...(A)> argumanlar{comIc::arguman(a)...};
        return cagirIc(yuva, argumanlar, std::index_sequence_for<A...>{});
    }

private:
    template <size_t N, size_t... I>
    uintptr_t cagirIc(unsigned yuva, const std::array<comIc::Arguman, N>& a, std::index_sequence<I...>) {
        using Islev = uintptr_t (*)(ComNesne*, decltype((void)I, uintptr_t{})...);
        auto f = reinterpret_cast<Islev>(vtbl[yuva]);
        return f(this, a[I].ver()...);
    }
};

namespace comIc {
// IUnknown::Release (slot 2) of a kept interface pointer.
bool birak(ComNesne* n) noexcept;
}  // namespace comIc
// A kept interface pointer of the runtime: its one reference is released by the owner.
using ComTutamaci = Tutamac<ComNesne*, comIc::birak, nullptr>;

// A callback object of the shell. The runtime calls through vtbl, so it comes first.
struct Isleyici {
    void* const* vtbl;
    std::function<uintptr_t(uintptr_t a, uintptr_t b)> fn;
};

// Every handler ever made; they live until the process ends, so none is freed while the
// runtime may still call it. isleyiciKilit guards the table's creation and every append.
extern std::mutex isleyiciKilit;
extern std::vector<std::unique_ptr<Isleyici>> isleyiciler;

// A new registered handler whose Invoke returns fn(a, b). Safe on any thread.
Isleyici* yeniIsleyici(std::function<uintptr_t(uintptr_t a, uintptr_t b)> fn);

// A UTF-16 text that the runtime allocated (or null): decoded to UTF-8 (unpaired surrogates
// become U+FFFD) and freed with CoTaskMemFree. Null gives empty text and frees nothing.
std::string comMetin(uintptr_t p);

// No error when the low 32 bits, read signed, are 0 or more; otherwise an error that names the
// step and the HRESULT for the log ("denetleyici: HRESULT 0x80004005"). The bring-up reports every
// such failure as yerlesikYok.
HataVar hrHata(uintptr_t hr, std::string_view adim);
inline bool basarisiz(uintptr_t hr) { return static_cast<int32_t>(static_cast<uint32_t>(hr)) < 0; }
