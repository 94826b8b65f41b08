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

int izlekSayisi() { return girdiSayisi("/proc/self/task"); }
// One of them is the listing's own descriptor, the same in every count.
int acikTutamacSayisi() { return girdiSayisi("/proc/self/fd"); }
