#include <windows.h>

#include <new>

#include "core/esitleme.hpp"

namespace {
PSRWLOCK s(HizliKilit& k) { return std::launder(reinterpret_cast<PSRWLOCK>(k.yer)); }
PCONDITION_VARIABLE c(HizliKosul& k) { return std::launder(reinterpret_cast<PCONDITION_VARIABLE>(k.yer)); }
static_assert(sizeof(SRWLOCK) <= sizeof(HizliKilit::yer) && sizeof(CONDITION_VARIABLE) <= sizeof(HizliKosul::yer));
}  // namespace

HizliKilit::HizliKilit() noexcept { InitializeSRWLock(new (yer) SRWLOCK); }
HizliKilit::~HizliKilit() = default;
void HizliKilit::lock() noexcept { AcquireSRWLockExclusive(s(*this)); }
bool HizliKilit::try_lock() noexcept { return TryAcquireSRWLockExclusive(s(*this)) != 0; }
void HizliKilit::unlock() noexcept { ReleaseSRWLockExclusive(s(*this)); }

HizliKosul::HizliKosul() noexcept { InitializeConditionVariable(new (yer) CONDITION_VARIABLE); }
HizliKosul::~HizliKosul() = default;
void HizliKosul::bekle(std::unique_lock<HizliKilit>& k) noexcept {
    SleepConditionVariableSRW(c(*this), s(*k.mutex()), INFINITE, 0);
}
void HizliKosul::birineHaber() noexcept { WakeConditionVariable(c(*this)); }
void HizliKosul::hepsineHaber() noexcept { WakeAllConditionVariable(c(*this)); }
