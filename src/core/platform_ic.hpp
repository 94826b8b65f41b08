#pragma once
// What platform.cpp asks of platform_linux.cpp / platform_windows.cpp; not for use elsewhere.
#include <string_view>

// Shows the box for real (the test hook is handled before this is called).
void mesajKutusuGoster(std::string_view baslik, std::string_view metin);
