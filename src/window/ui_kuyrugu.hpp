#pragma once
// The one way onto a window's UI thread: actions appended under the queue's lock, one wake-up per
// action, and a drain that swaps the list out and runs it without the lock. The wake-up is the
// platform's (Windows: a private window message; GTK: the main context).
#include <functional>
#include <mutex>
#include <vector>

class UiKuyrugu {
public:
    using Eylem = std::function<void()>;
    explicit UiKuyrugu(std::function<void()> uyandir) : uyandir_(std::move(uyandir)) {}

    // From any thread. The wake-up is called after the lock is released.
    void ekle(Eylem eylem) {
        {
            std::lock_guard k(kilit_);
            bekleyen_.push_back(std::move(eylem));
        }
        if (uyandir_) uyandir_();
    }
    // On the UI thread: runs every queued action once, in queue order. Actions queued while the
    // drain runs wait for the next wake-up.
    void bosalt() {
        std::vector<Eylem> liste;
        {
            std::lock_guard k(kilit_);
            liste.swap(bekleyen_);
        }
        for (auto& e : liste)
            if (e) e();
    }

private:
    std::mutex kilit_;
    std::vector<Eylem> bekleyen_;
    std::function<void()> uyandir_;
};
