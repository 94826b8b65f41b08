// A benchmark ends its background tasks before it returns, as the program's entry point does.
// Under Wine a thread still on its way out when the process exits can be killed while it holds
// the lock of a wait-on-address queue; the exit then spins on that lock for ever.
#pragma once

#include <cstdio>

#include "core/gorev.hpp"

struct GorevSonu {
    GorevSonu() = default;
    GorevSonu(const GorevSonu&) = delete;
    GorevSonu& operator=(const GorevSonu&) = delete;
    ~GorevSonu() {
        for (const auto& ad : gorevler().durdur())
            std::fprintf(stderr, "task still running at the end: %s\n", ad.c_str());
    }
};
