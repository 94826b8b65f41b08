#pragma once
// The tray icon of a Linux window: a StatusNotifierItem with its menu on the session bus, shown
// while the object lives (its destructor leaves the bus, and the host drops the icon). Main
// thread only.
#include <memory>
#include <string>
#include <vector>

#include "window/tepsi.hpp"

class SniTepsi {
public:
    // Registers the icon with the bus's StatusNotifierWatcher; none when no session bus, no
    // watcher or no host that could show it. Clicks and menu items reach `sahip` while it lives.
    static std::unique_ptr<SniTepsi> kur(const std::string& kimlik, const std::string& ipucu,
                                         std::vector<TepsiOgesi> menu, std::weak_ptr<TepsiSahibi> sahip);
    ~SniTepsi();
    SniTepsi(const SniTepsi&) = delete;
    SniTepsi& operator=(const SniTepsi&) = delete;
    // The title and tooltip text (the product name, or the unread count).
    void ipucu(const std::string& metin);

    struct Ic;

private:
    explicit SniTepsi(std::unique_ptr<Ic> ic);
    std::unique_ptr<Ic> ic_;
};
