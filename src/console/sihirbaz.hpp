#pragma once
// The setup and service console.
#include <string_view>

// Runs the console in its own window in the given mode ("kurulum" or "servis") and waits for it;
// true when the user finished and the program may start.
bool sihirbazAc(std::string_view mod);
