#pragma once
// The Linux handle kinds. Linux only: include it from *_linux.cpp files.
#include <unistd.h>

#include "core/tutamac.hpp"

namespace linuxIc {
inline bool fdKapat(int fd) noexcept { return ::close(fd) == 0; }
}  // namespace linuxIc

// A file descriptor (files, pipes, sockets).
using Fd = Tutamac<int, linuxIc::fdKapat, -1>;
