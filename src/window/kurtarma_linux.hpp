#pragma once
// The WebKitGTK engine's side of the way back and of what the page asks of the desktop: the
// shell's offline page as an alternate page for the failed address (the view's scripts taken out
// while it shows, so it has no bridge), the reload after a dead page process, printing straight
// to the default printer, and the page's alert/confirm/prompt as GTK dialogs. Linux only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "window/kurtarma.hpp"

class YerlesikTemel;

struct GtkKurtarmaBaglami {
    YerlesikTemel* pencere = nullptr;  // the window's record: its rules, its notifications
    GtkWindow* ust = nullptr;          // the dialogs' parent
    WebKitWebView* wv = nullptr;
    WebKitUserContentManager* icerik = nullptr;
    // Every script of the view, in order, put back after the shell's page.
    const std::vector<WebKitUserScript*>* betikler = nullptr;
};

class GtkKurtarma {
public:
    // Connects the view's signals; the record owns this object and outlives the view's use of it.
    explicit GtkKurtarma(GtkKurtarmaBaglami b);
    ~GtkKurtarma();
    GtkKurtarma(const GtkKurtarma&) = delete;
    GtkKurtarma& operator=(const GtkKurtarma&) = delete;

    // Engine steps.
    void sayfaGoster(const CevrimdisiGosterim& g);
    void yenidenYukle();

    // Signal handlers (main thread).
    void yuklemeDegisti(WebKitLoadEvent olay);
    bool yuklemeBasarisiz(const char* adres, GError* hata);
    bool gezinmeKarari(WebKitPolicyDecision* karar, WebKitPolicyDecisionType tur);
    bool yazdir(WebKitPrintOperation* is);
    bool diyalog(WebKitScriptDialog* d);

private:
    void betikleriGeriKoy();

    GtkKurtarmaBaglami b;
    bool betiklerKaldirildi = false;
};
