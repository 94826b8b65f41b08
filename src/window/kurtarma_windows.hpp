#pragma once
// The WebView2 engine's side of the way back: the runtime's navigation-completed and
// process-failed events, told to the window's portable rules. Windows only.
#include <memory>
#include <string>

#include "window/com_windows.hpp"

class YerlesikTemel;

// Registers both handlers on the browser control. They live for ever and reach the window only
// while it exists.
void kurtarmaOlaylariniBagla(ComNesne* wv, std::weak_ptr<YerlesikTemel> pencere);

// The bridge script as the WebView2 view gets it: the shell's own page (a NavigateToString
// document, whose address is about:blank) runs none of it.
std::string kendiSayfasiHaricBetik(const std::string& betik);
