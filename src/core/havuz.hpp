#pragma once
// A bounded pool of worker threads for short tasks that arrive in bursts (the page's messages):
// workers are started on demand up to a limit and stay, so a burst never costs a thread each.
// A worker that has just finished a task keeps looking for the next one for a short while before
// it sleeps, so a task that follows soon is taken without a thread wake-up (the dominant cost of
// a hand-off, tens of microseconds, far more under Wine).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/esitleme.hpp"

inline constexpr std::chrono::microseconds havuzDonmeSuresi{200};

class IsHavuzu {
public:
    // At most `isciSiniri` threads; at most `kuyrukSiniri` tasks waiting beyond the running ones.
    // An idle worker looks for work for `donme` before it sleeps (zero: it sleeps at once).
    IsHavuzu(size_t isciSiniri, size_t kuyrukSiniri, std::chrono::microseconds donme = havuzDonmeSuresi);
    // Lets the waiting tasks run, then joins the workers.
    ~IsHavuzu();
    IsHavuzu(const IsHavuzu&) = delete;
    IsHavuzu& operator=(const IsHavuzu&) = delete;

    // Never blocks: false (the task is dropped) when the queue is full. An exception of a task
    // is caught and dropped.
    bool ekle(std::function<void()> is);

private:
    void calis();
    bool isBekle(std::unique_lock<HizliKilit>& k);

    const size_t isciSiniri;
    const size_t kuyrukSiniri;
    const std::chrono::microseconds donme;
    HizliKilit kilit;
    HizliKosul kosul;
    std::deque<std::function<void()>> isler;
    std::vector<std::thread> isciler;
    // Mirrors isler.size() for the workers that look for work without the lock.
    std::atomic<size_t> kuyrukta{0};
    size_t bosIsci = 0;    // idle workers, sleeping or looking
    size_t donenIsci = 0;  // of these, the ones still looking (they need no wake-up)
    bool bitiyor = false;
};
