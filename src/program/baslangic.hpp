#pragma once
#include <string>
#include <vector>

// The entry point's work: picks this process's role from the arguments after the program name
// and returns the exit status.
int girisNoktasi(const std::vector<std::string>& argumanlar);
