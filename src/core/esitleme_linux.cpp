#include <condition_variable>
#include <new>

#include "core/esitleme.hpp"

namespace {
std::mutex& m(HizliKilit& k) { return *std::launder(reinterpret_cast<std::mutex*>(k.yer)); }
std::condition_variable& c(HizliKosul& k) { return *std::launder(reinterpret_cast<std::condition_variable*>(k.yer)); }
static_assert(sizeof(std::mutex) <= sizeof(HizliKilit::yer) && alignof(std::mutex) <= alignof(std::max_align_t));
static_assert(sizeof(std::condition_variable) <= sizeof(HizliKosul::yer));
}  // namespace

HizliKilit::HizliKilit() noexcept { new (yer) std::mutex; }
HizliKilit::~HizliKilit() { m(*this).~mutex(); }
void HizliKilit::lock() noexcept { m(*this).lock(); }
bool HizliKilit::try_lock() noexcept { return m(*this).try_lock(); }
void HizliKilit::unlock() noexcept { m(*this).unlock(); }

HizliKosul::HizliKosul() noexcept { new (yer) std::condition_variable; }
HizliKosul::~HizliKosul() { c(*this).~condition_variable(); }
void HizliKosul::bekle(std::unique_lock<HizliKilit>& k) noexcept {
    // The standard condition takes a lock of std::mutex: the same mutex, lent for the wait.
    std::unique_lock<std::mutex> l(m(*k.mutex()), std::adopt_lock);
    c(*this).wait(l);
    l.release();
}
void HizliKosul::birineHaber() noexcept { c(*this).notify_one(); }
void HizliKosul::hepsineHaber() noexcept { c(*this).notify_all(); }
