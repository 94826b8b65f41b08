#pragma once
// The Linux window's side of what keeps a till usable: the shell's offline page when a top-level
// navigation to the application fails (an alternate page for the failed address, without the
// bridge), one reload when the page's process dies, printing straight to the default printer,
// and the page's alert/confirm/prompt as GTK dialogs with Turkish buttons. Linux only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "window/kurtarma.hpp"

struct GtkKurtarmaBaglami {
    WebKitWebView* wv = nullptr;
    WebKitUserContentManager* icerik = nullptr;  // holds the bridge's scripts
    WebKitUserScript* betik = nullptr;           // the bridge's script, put back after the offline page
    GtkWindow* pencere = nullptr;                // the dialogs' parent
    std::string adres;                           // the application's address
    // Runs an action on the UI thread after the engine's signal has returned.
    std::function<void(std::function<void()>)> sonra;
    // Whether the bring-up is done; before it a dead page process only fails the bring-up.
    std::function<bool()> hazirMi;
    std::function<void()> hazirlikBozuldu;
    // Ends the window as an abnormal end (the crash markers count it).
    std::function<void()> cokmeyleBitir;
    // A desktop notification (title, text).
    std::function<void(const std::string&, const std::string&)> bildirim;
};

class GtkKurtarma {
public:
    explicit GtkKurtarma(GtkKurtarmaBaglami b);
    ~GtkKurtarma();
    GtkKurtarma(const GtkKurtarma&) = delete;
    GtkKurtarma& operator=(const GtkKurtarma&) = delete;

    // The shell's own page is on its way or shown: its messages are not the application's.
    bool kendiSayfasinda() const { return kurtarici.kendiSayfasinda(); }

    // Signal handlers (main thread).
    void yuklemeDegisti(WebKitLoadEvent olay);
    bool yuklemeBasarisiz(const char* adres, GError* hata);
    bool gezinmeKarari(WebKitPolicyDecision* karar, WebKitPolicyDecisionType tur);
    void surecBitti(WebKitWebProcessTerminationReason neden);
    bool yazdir(WebKitPrintOperation* is);
    bool diyalog(WebKitScriptDialog* d);

private:
    void betigiGeriKoy();

    GtkKurtarmaBaglami b;
    SayfaKurtarici kurtarici;
    bool betikKaldirildi = false;
};
