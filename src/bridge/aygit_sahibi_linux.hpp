#pragma once
// The descriptor kinds of this room's Linux files: the one place where they are closed.
#include <unistd.h>

#include "bridge/aygit_sahibi.hpp"

struct fdTuru {
    using T = int;
    static int bos() { return -1; }
    static bool gecerli(int f) { return f >= 0; }
    static bool kapat(int f) { return ::close(f) == 0; }
};
using AygitFd = AygitSahibi<fdTuru>;
