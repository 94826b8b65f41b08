#pragma once
// The lock file that a running stand-in browser holds, shared by the stand-in and its tests.
#include <string>

inline std::string tarayiciVekiliKilidi(const std::string& kayit, const std::string& kimlik) {
    return kayit + "." + kimlik + ".canli";
}

// True while some process holds the lock of `yol` (a stand-in that is still running).
bool kilitTutuluyor(const std::string& yol);
