#include <dirent.h>

#include <chrono>
#include <string>
#include <thread>

#include "sayac.hpp"

namespace {
int girdiSayisi(const char* klasor) {
    int n = 0;
    if (DIR* d = opendir(klasor)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}
}  // namespace

int izlekSayisi() {
    // ThreadSanitizer starts a thread of its own with the process's first one: one made here
    // first keeps it out of the difference.
    static const bool ilkIzlek = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)ilkIzlek;
    return girdiSayisi("/proc/self/task");
}
// One of them is the listing's own descriptor, the same in every count.
int acikTutamacSayisi() { return girdiSayisi("/proc/self/fd"); }
