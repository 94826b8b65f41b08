#pragma once
// One owner for every OS handle: move-only, closes exactly once, knows its empty value.
// Each platform file names its kinds in one line, for instance
//   using Fd = Tutamac<int, fdKapat, -1>;
// Kapat is a function `bool(T) noexcept` (true when the close succeeded); Bos is the empty value,
// or a function returning it when the value is no constant (INVALID_HANDLE_VALUE).
#include <type_traits>
#include <utility>

template <typename T, auto Kapat, auto Bos = T{}>
class Tutamac {
public:
    static T bos() noexcept {
        if constexpr (std::is_invocable_v<decltype(Bos)>)
            return Bos();
        else
            return static_cast<T>(Bos);
    }

    Tutamac() noexcept = default;
    explicit Tutamac(T h) noexcept : h_(h) {}
    ~Tutamac() { kapat(); }
    Tutamac(Tutamac&& t) noexcept : h_(t.birak()) {}
    Tutamac& operator=(Tutamac&& t) noexcept {
        if (this != &t) sifirla(t.birak());
        return *this;
    }
    Tutamac(const Tutamac&) = delete;
    Tutamac& operator=(const Tutamac&) = delete;

    bool gecerli() const noexcept { return h_ != bos(); }
    explicit operator bool() const noexcept { return gecerli(); }
    T al() const noexcept { return h_; }
    // Gives the handle away; the owner is empty afterwards and closes nothing.
    T birak() noexcept { return std::exchange(h_, bos()); }
    // Closes the held handle (if any) and takes h.
    void sifirla(T h = bos()) noexcept {
        kapat();
        h_ = h;
    }
    // For an out-parameter of a system call: closes what is held and hands out the slot.
    T* yaz() noexcept {
        kapat();
        return &h_;
    }
    // Closes now; false only when the closer reported a failure (a file whose last write was lost).
    bool kapat() noexcept {
        if (!gecerli()) return true;
        return Kapat(std::exchange(h_, bos()));
    }

private:
    T h_ = bos();
};
