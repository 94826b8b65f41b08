#pragma once
// The descriptor kind of this room's Linux files.
#include "core/tutamac_linux.hpp"

using AygitFd = Fd;
