#pragma once
// The Windows window's side of what keeps a till usable: the shell's offline page
// (NavigateToString) when a top-level navigation to the application fails, and one reload
// when the page's process dies. Windows only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "window/com_windows.hpp"
#include "window/kurtarma.hpp"

struct WvKurtarmaBaglami {
    comNesne* wv = nullptr;  // the browser control, kept for the window's life
    std::string adres;       // the application's address
    // Runs an action on the UI thread after the runtime's handler has returned.
    std::function<void(std::function<void()>)> sonra;
    // Ends the window as an abnormal end (the crash markers count it).
    std::function<void()> cokmeyleBitir;
};

class WvKurtarma : public std::enable_shared_from_this<WvKurtarma> {
public:
    // Registers the navigation-completed and process-failed handlers on the browser control.
    // They live for ever and reach the object only while it exists.
    static std::shared_ptr<WvKurtarma> kur(WvKurtarmaBaglami b);
    explicit WvKurtarma(WvKurtarmaBaglami b) : b(std::move(b)), kurtarici(this->b.adres) {}

    void gezinmeBitti(bool basarili, uint32_t durum);
    void surecHatasi(uint32_t tur);

private:
    WvKurtarmaBaglami b;
    SayfaKurtarici kurtarici;
};

// The bridge script as the Windows view gets it: the shell's own page (a NavigateToString
// document, whose address is about:blank) runs none of it.
std::string kendiSayfasiHaricBetik(const std::string& betik);
