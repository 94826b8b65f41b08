#pragma once
// Desktop services of the embedded window on Linux, over the session bus: desktop notifications,
// and the bus helpers that the tray (tepsi_linux.cpp) shares. Main thread only.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace masaustuIc {
// The shared session connection (for the life of the process); null when there is no session bus.
GDBusConnection* oturumYolu();
// Runs an action on the next turn of the main loop, after the current D-Bus call has been
// answered (an exit item ends the window, which takes the caller with it).
void sonraCalistir(std::function<void()> is);
}  // namespace masaustuIc

// One desktop notification through org.freedesktop.Notifications, sent without waiting. A click
// on it (its default action) runs `tiklandi` on the main thread while the returned watch lives.
class BildirimIzleyici {
public:
    explicit BildirimIzleyici(std::function<void()> tiklandi);
    ~BildirimIzleyici();
    BildirimIzleyici(const BildirimIzleyici&) = delete;
    BildirimIzleyici& operator=(const BildirimIzleyici&) = delete;
    void goster(const std::string& uygulama, const std::string& baslik, const std::string& metin);

    struct Ic;

private:
    std::shared_ptr<Ic> ic_;
};
