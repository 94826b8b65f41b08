#pragma once
// A lock and a condition for the hand-offs on a page message's path (the work pool). On Windows
// the C++ library's condition variable comes from the compiler's POSIX-thread layer, whose waits
// go through kernel semaphores: a round trip between two threads measured about 100 us under
// Wine, against 15 us for the system's slim lock and condition variable. On Linux both are the
// C++ library's own. Used with std::unique_lock like std::mutex and std::condition_variable.
#include <cstddef>
#include <mutex>

class HizliKilit {
public:
    HizliKilit() noexcept;
    ~HizliKilit();
    HizliKilit(const HizliKilit&) = delete;
    HizliKilit& operator=(const HizliKilit&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

    // Room for the platform's lock (a slim lock on Windows, a std::mutex on Linux).
    alignas(std::max_align_t) unsigned char yer[48];
};

class HizliKosul {
public:
    HizliKosul() noexcept;
    ~HizliKosul();
    HizliKosul(const HizliKosul&) = delete;
    HizliKosul& operator=(const HizliKosul&) = delete;

    // Releases the lock while it sleeps; may wake without a notice, as its standard counterpart.
    void bekle(std::unique_lock<HizliKilit>& k) noexcept;
    template <typename Sart>
    void bekle(std::unique_lock<HizliKilit>& k, Sart sart) {
        while (!sart()) bekle(k);
    }
    void birineHaber() noexcept;
    void hepsineHaber() noexcept;

    alignas(std::max_align_t) unsigned char yer[48];
};
