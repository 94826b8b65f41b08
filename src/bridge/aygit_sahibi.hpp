#pragma once
// The owner of the device handles of this room, until the house's handle owner is on main.
// Each kind is a trait (its value type, its empty value, its closer) and a one-line alias in its
// platform file, so moving to the shared owner changes those aliases only.
#include <utility>

template <class Tur>
class AygitSahibi {
public:
    using T = typename Tur::T;

    AygitSahibi() = default;
    explicit AygitSahibi(T d) : d_(d) {}
    ~AygitSahibi() { kapat(); }
    AygitSahibi(AygitSahibi&& o) noexcept : d_(std::exchange(o.d_, Tur::bos())) {}
    AygitSahibi& operator=(AygitSahibi&& o) noexcept {
        if (this != &o) {
            kapat();
            d_ = std::exchange(o.d_, Tur::bos());
        }
        return *this;
    }
    AygitSahibi(const AygitSahibi&) = delete;
    AygitSahibi& operator=(const AygitSahibi&) = delete;

    bool gecerli() const { return Tur::gecerli(d_); }
    explicit operator bool() const { return gecerli(); }
    T al() const { return d_; }
    // Closes once; true when there was nothing to close or the closer succeeded.
    bool kapat() {
        if (!gecerli()) return true;
        return Tur::kapat(std::exchange(d_, Tur::bos()));
    }

private:
    T d_ = Tur::bos();
};
