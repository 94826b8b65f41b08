// The embedded window's WebKitGTK engine: the steps of the start-up sequence for a GTK 3 window
// with a WebKitGTK 4.1 view, run on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/klasor.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/sayfa.hpp"
#include "core/urun.hpp"
#include "window/yerlesik_linux_ic.hpp"

namespace yerlesikLinuxIc {

namespace {

// ---- signal handlers (main thread) -------------------------------------------------------------

gboolean tusBasildi(GtkWidget*, GdkEventKey* e, gpointer v) {
    auto* p = kayit(v);
    // Comes before the Ctrl test, so F11 works with any modifier held. Returning TRUE from the
    // window's handler ends the key's way there: the page never receives it.
    if (e->keyval == GDK_KEY_F11) {
        p->tamEkranDegistir();
        return TRUE;
    }
    // Only the Ctrl bit is tested, so other modifiers may be held too: on layouts where plus needs
    // Shift, Ctrl+Shift still zooms. The view must still be there, as the level is read from it.
    if (e->state & GDK_CONTROL_MASK && p->wv) {
        double z = webkit_web_view_get_zoom_level(p->wv);
        switch (e->keyval) {
            case GDK_KEY_plus:
            // The unshifted key on layouts that have plus and equals on one key, so zooming in
            // works there without Shift.
            case GDK_KEY_equal:
            case GDK_KEY_KP_Add:
                // Steps multiply, so each looks equally large: 1.0, 1.1, 1.21 and so on. The
                // seventeenth step from 1.0 would give about 5.05 and is held at 5.0.
                webkit_web_view_set_zoom_level(p->wv, std::min(z * 1.1, 5.0));
                return TRUE;
            case GDK_KEY_minus:
            case GDK_KEY_KP_Subtract:
                // The inverse of the step above, so one in and one out cancel. From 1.0 the
                // fifteenth step would give about 0.24 and is held at 0.25.
                webkit_web_view_set_zoom_level(p->wv, std::max(z / 1.1, 0.25));
                return TRUE;
            case GDK_KEY_0:
            case GDK_KEY_KP_0:
                webkit_web_view_set_zoom_level(p->wv, 1.0);
                return TRUE;
            default:
                break;
        }
    }
    // Keys not taken above go on to the focused widget, normally the page, including other Ctrl
    // combinations.
    return FALSE;
}

// Zooms on Ctrl and the wheel with the same factor and limits as the keys. Without Ctrl the event
// is passed on and the page scrolls.
gboolean kaydirildi(GtkWidget*, GdkEventScroll* e, gpointer v) {
    auto* p = kayit(v);
    if (!(e->state & GDK_CONTROL_MASK) || !p->wv) return FALSE;
    // A stepped wheel reports a direction, a touchpad reports smooth scrolling with its amount in
    // delta_y, negative for up. Only the sign is used below, so a smooth delta of -0.2 zooms in by
    // a full factor of 1.1.
    double dy = e->direction == GDK_SCROLL_UP ? -1 : e->direction == GDK_SCROLL_DOWN ? 1 : e->delta_y;
    // A purely sideways movement gives no zoom direction. It is still consumed, so the page does
    // not scroll while Ctrl is held.
    if (dy == 0) return TRUE;
    double z = webkit_web_view_get_zoom_level(p->wv);
    webkit_web_view_set_zoom_level(p->wv, std::clamp(dy < 0 ? z * 1.1 : z / 1.1, 0.25, 5.0));
    return TRUE;
}

// GTK destroys the window after a delete-event unless a handler returns TRUE, so the result of
// kapatmaKurali decides here whether the window survives the close box.
gboolean silinecek(GtkWidget*, GdkEvent*, gpointer v) { return kayit(v)->kapatmaKurali() ? TRUE : FALSE; }

// Reached by every destruction of the window, whether the close box was let through or kapat()
// destroyed it, so the record learns of it in one place.
void yokOldu(GtkWidget*, gpointer v) { kayit(v)->yokEdildi(); }

void yuklemeDegisti(WebKitWebView*, WebKitLoadEvent olay, gpointer v) {
    auto* p = kayit(v);
    // The first load to finish counts as readiness. hazirOldu keeps later loads from reporting
    // again and also tells sayfaSureciBitti which side of the bring-up it is on.
    if (olay == WEBKIT_LOAD_FINISHED && !p->hazirOldu) {
        p->hazirOldu = true;
        p->bildir(std::nullopt);
    }
}

void sayfaSureciBitti(WebKitWebView*, WebKitWebProcessTerminationReason neden, gpointer v) {
    auto* p = kayit(v);
    // The program ended the page process itself through the engine's API, which is no crash and
    // must not count towards the reload limit.
    if (neden == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    if (!p->hazirOldu) {
        // Still in the bring-up: the error goes to the readiness wait, which can then fail at once
        // instead of running to its time limit.
        p->bildir(Hata("sayfa süreci bitti (" + std::to_string(static_cast<int>(neden)) + ")"));
        return;
    }
    // An empty window would only look alive: the application reloads, or the window ends.
    p->sayfaSureciKapandi();
}

void sayfaKapatmaIstegi(WebKitWebView*, gpointer v) { kayit(v)->sayfaKapatmakIstedi(); }

gboolean pencereDurumu(GtkWidget*, GdkEventWindowState* e, gpointer v) {
    auto* p = kayit(v);
    // The new state means something here only for the bits that changed. Otherwise the value
    // already held is passed on: while tamEkran is true, an event that only changes the focus
    // still gives true, so it is not taken for leaving full screen.
    bool tam = (e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
                   ? (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0
                   : p->tamEkran;
    // True only for the event that iconifies the window; the one that restores it has the changed
    // bit set but the new state clear, and gives false.
    bool simge = (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    p->pencereDurumuDegisti(tam, simge);
    return FALSE;
}

// TRUE stops the engine's own full-screen handling, so the portable rule decides whether the
// page's request may touch the window.
gboolean sayfaTamEkranGirisi(WebKitWebView*, gpointer v) { return kayit(v)->sayfaTamEkranaGirdi() ? TRUE : FALSE; }
gboolean sayfaTamEkranCikisi(WebKitWebView*, gpointer v) { return kayit(v)->sayfaTamEkrandanCikti() ? TRUE : FALSE; }

GtkWidget* yeniPencereIstendi(WebKitWebView* wv, WebKitNavigationAction* e, gpointer v);

// Gives a popup view its window. The engine signals this only after the create handler has
// returned the view, once the requested size is known.
void acilirHazir(WebKitWebView* wv, gpointer v) {
    auto* p = kayit(v);
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const gchar* baslik = webkit_web_view_get_title(wv);
    gtk_window_set_title(GTK_WINDOW(w), baslik && *baslik ? baslik : urun().Ad.c_str());
    GdkRectangle g{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(wv), &g);
    // Each side falls back on its own: a page that asks only for a width of 400 gets 400 by 700.
    gtk_window_set_default_size(GTK_WINDOW(w), g.width > 0 ? g.width : 900, g.height > 0 ? g.height : 700);
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(wv));
    // The page's title, once it has one.
    g_signal_connect(wv, "notify::title", G_CALLBACK(+[](WebKitWebView* x, GParamSpec*, gpointer w) {
                         const gchar* t = webkit_web_view_get_title(x);
                         // An empty title, as during a load, leaves the former one standing.
                         if (t && *t) gtk_window_set_title(GTK_WINDOW(w), t);
                     }),
                     w);
    p->acilirlar.push_back(w);
    // Takes the window out of the list as it is destroyed, so acilirlar holds no pointer to a dead
    // widget.
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* x, gpointer v) {
                         auto& l = kayit(v)->acilirlar;
                         l.erase(std::remove(l.begin(), l.end(), x), l.end());
                     }),
                     p);
    gtk_widget_show_all(w);
}

// Decides on a page's request for a window: either the system opens the target, or a related view
// is returned that stays without a window until acilirHazir.
GtkWidget* yeniPencereIstendi(WebKitWebView* wv, WebKitNavigationAction* e, gpointer v) {
    auto* p = kayit(v);
    const gchar* hedef = webkit_uri_request_get_uri(webkit_navigation_action_get_request(e));
    std::string h = hedef ? hedef : "";
    // A null view tells the engine that no window comes from this request.
    if (p->yeniPencere(h)) return nullptr;
    // A related view shares the page's process and session, and the engine gives it the
    // opener's user content all the same: the bridge takes nothing from it, since only the
    // application view's current document is given a key.
    WebKitUserContentManager* bos = webkit_user_content_manager_new();
    GtkWidget* yeni = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", wv, "user-content-manager", bos,
                                              "settings", webkit_web_view_get_settings(wv), nullptr));
    // The view holds its own reference to the empty manager, so the local one is given up.
    g_object_unref(bos);
    g_signal_connect(yeni, "ready-to-show", G_CALLBACK(acilirHazir), p);
    // Popups opened by a popup go through the same rule, at any depth.
    g_signal_connect(yeni, "create", G_CALLBACK(yeniPencereIstendi), p);
    g_signal_connect(yeni, "close", G_CALLBACK(+[](WebKitWebView* x, gpointer) {
                         // A popup may close before ready-to-show. It then has no window,
                         // gtk_widget_get_toplevel gives the view itself, and the view is
                         // destroyed directly.
                         if (GtkWidget* ust = gtk_widget_get_toplevel(GTK_WIDGET(x)); GTK_IS_WINDOW(ust))
                             gtk_widget_destroy(ust);
                         else
                             gtk_widget_destroy(GTK_WIDGET(x));
                     }),
                     nullptr);
    return yeni;
}

// The page's context menu keeps editing and gains the window's own items; the engine's
// navigation and inspection items are left out.
gboolean baglamMenusu(WebKitWebView*, WebKitContextMenu* m, GdkEvent*, WebKitHitTestResult*, gpointer v) {
    auto* p = kayit(v);
    static constexpr WebKitContextMenuAction atilan[] = {
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
        WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
    };
    for (GList* l = webkit_context_menu_get_items(m); l;) {
        auto* oge = static_cast<WebKitContextMenuItem*>(l->data);
        // Moves on before the removal below, which frees the list node the loop stands on.
        l = l->next;
        auto e = webkit_context_menu_item_get_stock_action(oge);
        if (std::find(std::begin(atilan), std::end(atilan), e) != std::end(atilan)) webkit_context_menu_remove(m, oge);
    }
    // menuKur makes both actions together or neither, so testing one covers the two items.
    if (p->ayar.Profil == "uygulama" && p->tamEkranEylemi) {
        webkit_context_menu_append(m, webkit_context_menu_item_new_separator());
        webkit_context_menu_append(
            m, webkit_context_menu_item_new_from_gaction(G_ACTION(p->tamEkranEylemi), "Tam ekran\tF11", nullptr));
        webkit_context_menu_append(m, webkit_context_menu_item_new_from_gaction(G_ACTION(p->ayarlarEylemi),
                                                                                "Uygulama ayarları…\tCtrl+,", nullptr));
    }
    // Leading and trailing separators left by the removals.
    for (;;) {
        // Fetched anew each round, since removing an item changes the list and its head.
        GList* l = webkit_context_menu_get_items(m);
        if (!l) break;
        auto* ilk = static_cast<WebKitContextMenuItem*>(l->data);
        if (!webkit_context_menu_item_is_separator(ilk)) break;
        webkit_context_menu_remove(m, ilk);
    }
    // TRUE suppresses the menu, so nothing pops up when no item is left.
    return webkit_context_menu_get_n_items(m) == 0;
}

// The window's own menu items (the context menu stands in for the system menu).
void menuKur(YerlesikPencere& p) {
    // In other profiles both actions stay unmade, and baglamMenusu adds no items of its own.
    if (p.ayar.Profil != "uygulama") return;
    p.tamEkranEylemi = g_simple_action_new("tamekran", nullptr);
    p.ayarlarEylemi = g_simple_action_new("ayarlar", nullptr);
    g_signal_connect(p.tamEkranEylemi, "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer v) { kayit(v)->tamEkranDegistir(); }), &p);
    g_signal_connect(p.ayarlarEylemi, "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer) { ayarlarIste(); }), nullptr);
    // In kiosk mode the item is still listed but greyed out, so the menu cannot leave full screen.
    if (p.ayar.Kiosk) g_simple_action_set_enabled(p.tamEkranEylemi, FALSE);
}

bool gtkHazir() {
    // Tested before the static below, so a start without a display is refused without GTK being
    // tried.
    if (ortamDegeri("DISPLAY").empty() && ortamDegeri("WAYLAND_DISPLAY").empty()) return false;
    // Initialised once per process; the result, a failure included, holds for later windows.
    static bool hazir = gtk_init_check(nullptr, nullptr);
    return hazir;
}

// What is left in the main context when a window has ended (the destroyed window's events),
// and the X server told, so that no dead window stays on the screen while the program goes on.
void bekleyenleriBosalt() {
    // The turns never block, and their number is bounded: a source that keeps rearming itself
    // would otherwise hold the program here for ever.
    for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_sync(d);
}

// Builds the view from the outside in: data folders, context, settings, content manager, then the
// view, which takes these at construction. Each local reference is dropped once its holder has its
// own.
WebKitWebView* gorunumKur(YerlesikPencere& p, const std::string& profil) {
    // Website data and cache get separate subfolders of the profile, so the cache can be cleared
    // without losing cookies and storage.
    WebKitWebsiteDataManager* veri =
        webkit_website_data_manager_new("base-data-directory", yolBirlestir(profil, "veri").c_str(),
                                        "base-cache-directory", yolBirlestir(profil, "onbellek").c_str(), nullptr);
    WebKitWebContext* baglam = webkit_web_context_new_with_website_data_manager(veri);
    g_object_unref(veri);
    // The page's channel (see yerlesik_belge_linux.cpp), before the page process starts.
    webkit_web_context_set_web_extensions_directory(baglam, sayfaEklentisiKlasoru().c_str());

    WebKitSettings* ayar = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(ayar, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(ayar, FALSE);
    webkit_settings_set_zoom_text_only(ayar, FALSE);
    // The engine's own text is read first because the suffix is added to it; if it is empty, the
    // setting is left alone.
    const gchar* ua = webkit_settings_get_user_agent(ayar);
    if (ua && *ua) webkit_settings_set_user_agent(ayar, kullaniciAjani(ua).c_str());

    // The key's script comes first, so that the bridge's script (added when ready) posts with it.
    p.icerik = webkit_user_content_manager_new();
    auto* wv = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", baglam, "settings", ayar,
                                            "user-content-manager", p.icerik, nullptr));
    g_object_unref(baglam);
    g_object_unref(ayar);
    g_object_unref(p.icerik);  // the view holds it
    p.wv = wv;
    p.betikEkle(anahtarBetigi);
    // These two are connected here and not in olaylariBagla, because the readiness wait depends on
    // them and comes before that step.
    g_signal_connect(wv, "load-changed", G_CALLBACK(yuklemeDegisti), &p);
    g_signal_connect(wv, "web-process-terminated", G_CALLBACK(sayfaSureciBitti), &p);
    return wv;
}

}  // namespace

// Makes the loop, the window, the menu actions and the view, but shows nothing and loads nothing
// yet.
HataVar YerlesikPencere::olustur(const PencereKurulumu& k) {
    dongu_ = g_main_loop_new(nullptr, FALSE);
    pencere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(gtkPencere(), k.Baslik.c_str());
    gtk_window_set_icon_name(gtkPencere(), "applications-office");
    gtk_window_set_default_size(gtkPencere(), k.Genislik, k.Yukseklik);
    g_signal_connect(pencere, "destroy", G_CALLBACK(yokOldu), this);
    g_signal_connect(pencere, "delete-event", G_CALLBACK(silinecek), this);
    g_signal_connect(pencere, "key-press-event", G_CALLBACK(tusBasildi), this);
    g_signal_connect(pencere, "window-state-event", G_CALLBACK(pencereDurumu), this);
    menuKur(*this);
    gtk_container_add(GTK_CONTAINER(pencere), GTK_WIDGET(gorunumKur(*this, k.Profil)));
    return std::nullopt;
}

// Needs the view from olustur. The load that made the engine ready is over by this step, so
// belgeIslendi and gezinmeKarari judge only the navigations that follow.
void YerlesikPencere::olaylariBagla() {
    g_signal_connect(wv, "user-message-received", G_CALLBACK(sayfaIletisiGeldi), this);
    g_signal_connect(wv, "create", G_CALLBACK(yeniPencereIstendi), this);
    g_signal_connect(wv, "close", G_CALLBACK(sayfaKapatmaIstegi), this);
    g_signal_connect(wv, "context-menu", G_CALLBACK(baglamMenusu), this);
    g_signal_connect(wv, "scroll-event", G_CALLBACK(kaydirildi), this);
    g_signal_connect(wv, "load-changed", G_CALLBACK(belgeIslendi), this);
    g_signal_connect(wv, "decide-policy", G_CALLBACK(gezinmeKarari), this);
    g_signal_connect(wv, "drag-motion", G_CALLBACK(suruklemeUzerinde), this);
    g_signal_connect(wv, "drag-drop", G_CALLBACK(suruklemeBirakildi), this);
    g_signal_connect(wv, "enter-fullscreen", G_CALLBACK(sayfaTamEkranGirisi), this);
    g_signal_connect(wv, "leave-fullscreen", G_CALLBACK(sayfaTamEkranCikisi), this);
    kurtarma = std::make_unique<GtkKurtarma>(GtkKurtarmaBaglami{this, gtkPencere(), wv, icerik, &betikler});
}

void YerlesikPencere::kapat() {
    // The window may be gone already when the user closed it; the events left behind are drained
    // in both cases.
    if (pencere) gtk_widget_destroy(pencere);
    bekleyenleriBosalt();
}

}  // namespace yerlesikLinuxIc

// Checks what the window cannot do without before any record is made, so a failure here leaves
// nothing to undo.
Sonuc<std::shared_ptr<YerlesikTemel>> yerlesikMotoru(const PencereAyar& ayar) {
    if (!yerlesikLinuxIc::gtkHazir()) return hataDon("ekran yok ya da GTK başlatılamadı");
    // The documents' keys come from here: a system without it has no window.
    if (auto a = guvenliRastgele(18); !a) return hataDon("pencere anahtarı üretilemedi: " + a.error().metin);
    // Without the page module the page has no way to the shell.
    auto eklenti = yolBirlestir(yerlesikLinuxIc::sayfaEklentisiKlasoru(), "quorvin-sayfa.so");
    // The error carries the full path, which shows the folder that was searched.
    if (!varMi(eklenti)) return hataDon("sayfa eklentisi yok: " + eklenti);
    // The record must be owned by a shared_ptr from the start, since its base hands out further
    // owners through enable_shared_from_this.
    return std::make_shared<yerlesikLinuxIc::YerlesikPencere>(ayar);
}
