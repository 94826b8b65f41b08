#pragma once
// A bounded pool of worker threads for short tasks that arrive in bursts (the page's messages):
// workers are started on demand up to a limit and stay, so a burst never costs a thread each.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class IsHavuzu {
public:
    // At most `isciSiniri` threads; at most `kuyrukSiniri` tasks waiting beyond the running ones.
    IsHavuzu(size_t isciSiniri, size_t kuyrukSiniri);
    // Lets the waiting tasks run, then joins the workers.
    ~IsHavuzu();
    IsHavuzu(const IsHavuzu&) = delete;
    IsHavuzu& operator=(const IsHavuzu&) = delete;

    // Never blocks: false (the task is dropped) when the queue is full. An exception of a task
    // is caught and dropped.
    bool ekle(std::function<void()> is);

private:
    void calis();

    const size_t isciSiniri;
    const size_t kuyrukSiniri;
    std::mutex kilit;
    std::condition_variable kosul;
    std::deque<std::function<void()>> isler;
    std::vector<std::thread> isciler;
    size_t bosIsci = 0;
    bool bitiyor = false;
};
