#pragma once
// Desktop services of the embedded window on Linux, over the session bus: the tray icon as a
// StatusNotifierItem with its menu, and desktop notifications. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/tepsi.hpp"

struct TepsiOlaylari {
    std::function<void()> ac;                 // a click on the icon
    std::function<void(int kimlik)> secildi;  // a menu item, by its identifier
};

class SniTepsi {
public:
    // Registers the icon with the bus's StatusNotifierWatcher; none when no session bus, no
    // watcher or no host that could show it.
    static std::unique_ptr<SniTepsi> kur(const std::string& kimlik, const std::string& ipucu,
                                         std::vector<TepsiOgesi> menu, TepsiOlaylari olaylar);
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
