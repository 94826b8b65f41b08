// The embedded window on Linux: a GTK 3 window with a WebKitGTK view, run on the main thread.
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
#include "core/url.hpp"
#include "core/urun.hpp"
#include "window/masaustu_linux.hpp"
#include "window/pencere.hpp"
#include "window/tarayici.hpp"
#include "window/tepsi.hpp"
#include "window/yerlesik.hpp"

namespace {

std::string base64Url(std::string_view b) {
    static constexpr char harf[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string o;
    for (unsigned char c : b) o.push_back(harf[c & 63]);
    return o;
}

struct YerlesikPencere final : yerlesikTemel, std::enable_shared_from_this<YerlesikPencere> {
    explicit YerlesikPencere(PencereAyar a) : yerlesikTemel(std::move(a)) {}

    GtkWidget* pencere = nullptr;  // null once destroyed
    WebKitWebView* wv = nullptr;
    WebKitUserContentManager* icerik = nullptr;
    GMainLoop* dongu = nullptr;
    std::vector<GtkWidget*> acilirlar;  // windows of the page's pop-ups
    GSimpleAction* tamEkranEylemi = nullptr;
    GSimpleAction* ayarlarEylemi = nullptr;

    bool hazirOldu = false;
    bool cokme = false;  // the page's process died
    // The current top document's key, sent with every message by the script in that document:
    // frames of other origins and pop-ups share the handler but never get it. Made anew at every
    // commit and handed only to a document that passes kopruKaynagiMi; empty otherwise. Written
    // on the UI thread under betikKilidi, read by the script runner from any thread.
    std::string anahtar;
    bool tamEkranSayfada = false;  // the page's own full-screen request holds the window now
    std::unique_ptr<SniTepsi> tepsi;
    std::unique_ptr<BildirimIzleyici> bildirim;
    // Scripts for the page waiting for the UI thread, run together (see betikYayinla below).
    std::mutex betikKilidi;
    std::string bekleyenBetik;
    bool betikYolda = false;

    ~YerlesikPencere() override {
        for (auto* e : {tamEkranEylemi, ayarlarEylemi})
            if (e) g_object_unref(e);
        if (dongu) g_main_loop_unref(dongu);
    }

    // One wake-up per action; each holds the record until it has run, on whatever loop the main
    // context runs then.
    void uyandir() override {
        auto* p = new std::shared_ptr<YerlesikPencere>(shared_from_this());
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer v) -> gboolean {
                (*static_cast<std::shared_ptr<YerlesikPencere>*>(v))->kuyruguBosalt();
                return G_SOURCE_REMOVE;
            },
            p, [](gpointer v) { delete static_cast<std::shared_ptr<YerlesikPencere>*>(v); });
    }

    // One evaluation in flight at a time: what arrives meanwhile goes in the next one, so a
    // burst of replies leaves in a few evaluations and a single reply at once.
    void betikleriCalistir() {
        std::string hepsi;
        {
            std::lock_guard kl(betikKilidi);
            if (betikYolda || bekleyenBetik.empty()) return;
            hepsi.swap(bekleyenBetik);
            betikYolda = !hepsi.empty() && belgeKopruyeAcik();
            if (!betikYolda) return;
        }
        webkit_web_view_evaluate_javascript(
            wv, hepsi.c_str(), static_cast<gssize>(hepsi.size()), nullptr, nullptr, nullptr,
            [](GObject* o, GAsyncResult* r, gpointer v) {
                std::unique_ptr<std::weak_ptr<YerlesikPencere>> z(static_cast<std::weak_ptr<YerlesikPencere>*>(v));
                if (JSCValue* d = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, nullptr))
                    g_object_unref(d);
                auto k = z->lock();
                if (!k) return;
                {
                    std::lock_guard kl(k->betikKilidi);
                    k->betikYolda = false;
                }
                k->betikleriCalistir();
            },
            new std::weak_ptr<YerlesikPencere>(weak_from_this()));
    }

    GtkWindow* gtkPencere() const { return GTK_WINDOW(pencere); }

    // Whether the view's current document may get the shell's scripts (kopruKaynagiMi).
    bool belgeKopruyeAcik() const {
        const gchar* u = wv ? webkit_web_view_get_uri(wv) : nullptr;
        return u && kopruKaynagiMi(ayar.Adres, u);
    }

    void tamEkranUygula(bool acik) {
        tamEkran = acik;
        tamEkranSayfada = false;  // the user's choice holds past the page's own request
        if (!pencere) return;
        if (acik) {
            gtk_window_fullscreen(gtkPencere());
        } else {
            // Leaving always gives a maximised window, whatever it was before.
            gtk_window_unfullscreen(gtkPencere());
            gtk_window_maximize(gtkPencere());
        }
        if (ayar.Profil == "uygulama") tamEkranBildir(acik, ayar.Kiosk);
    }

    void tamEkranDegistir() override {
        if (!ayar.Kiosk) tamEkranUygula(!tamEkran);
    }

    void one() override {
        if (!pencere) return;
        gtk_widget_show(pencere);
        gtk_window_deiconify(gtkPencere());
        if (tamEkran) tamEkranUygula(true);
        gtk_window_present(gtkPencere());
    }

    // Any thread. Final: also from the tray, where the window is hidden.
    void kapatIste() override {
        cikis = true;
        uiDa([k = shared_from_this()] {
            if (k->pencere) gtk_widget_destroy(k->pencere);
        });
    }

    void tepsiEkle() {
        if (tepsi) return;
        std::weak_ptr<YerlesikPencere> z = weak_from_this();
        TepsiOlaylari o;
        o.ac = [z] {
            if (auto p = z.lock()) p->one();
        };
        o.secildi = [z](int kimlik) {
            if (auto p = z.lock()) tepsiSecildi(*p, kimlik);
        };
        tepsi = SniTepsi::kur(urun().Kod, urun().Ad, tepsiMenusu(), std::move(o));
        tepside = tepsi != nullptr;
    }

    void balon(const std::string& baslik, const std::string& metin) override {
        if (!bildirim) {
            std::weak_ptr<YerlesikPencere> z = weak_from_this();
            bildirim = std::make_unique<BildirimIzleyici>([z] {
                if (auto p = z.lock()) p->one();
            });
        }
        bildirim->goster(urun().Ad, baslik, metin);
    }

    void ipucuYaz(const std::string& metin) override {
        if (tepsi) tepsi->ipucu(metin);
    }

    // The close box: hide to the tray where the product lives there and a host can show it.
    bool kapatmaKurali() {
        bool ilkGizleme = !ipucu;
        KapatmaKarari k = kapatmaKarari(*this);
        if (k.yokEt) return false;
        if (k.tepsiEkle) tepsiEkle();
        if (!tepsi) {
            // Nobody could bring it back: closing ends the window, and no notice is due.
            ipucu = !ilkGizleme;
            return false;
        }
        gtk_widget_hide(pencere);
        if (k.balon) balon(ipucuBalonBasligi(), std::string(ipucuBalonMetni));
        return true;
    }

    void yokEdildi() {
        pencere = nullptr;
        wv = nullptr;
        tepsi.reset();
        tepside = false;
        for (auto* a : std::vector<GtkWidget*>(acilirlar)) gtk_widget_destroy(a);
        acilirlar.clear();
        if (dongu) g_main_loop_quit(dongu);
    }
};

YerlesikPencere* kayit(gpointer v) { return static_cast<YerlesikPencere*>(v); }

// ---- signal handlers (main thread) -------------------------------------------------------------

gboolean tusBasildi(GtkWidget*, GdkEventKey* e, gpointer v) {
    auto* p = kayit(v);
    if (e->keyval == GDK_KEY_F11) {
        p->tamEkranDegistir();
        return TRUE;
    }
    if (e->state & GDK_CONTROL_MASK && p->wv) {
        double z = webkit_web_view_get_zoom_level(p->wv);
        switch (e->keyval) {
            case GDK_KEY_plus:
            case GDK_KEY_equal:
            case GDK_KEY_KP_Add:
                webkit_web_view_set_zoom_level(p->wv, std::min(z * 1.1, 5.0));
                return TRUE;
            case GDK_KEY_minus:
            case GDK_KEY_KP_Subtract:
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
    return FALSE;
}

gboolean kaydirildi(GtkWidget*, GdkEventScroll* e, gpointer v) {
    auto* p = kayit(v);
    if (!(e->state & GDK_CONTROL_MASK) || !p->wv) return FALSE;
    double dy = e->direction == GDK_SCROLL_UP ? -1 : e->direction == GDK_SCROLL_DOWN ? 1 : e->delta_y;
    if (dy == 0) return TRUE;
    double z = webkit_web_view_get_zoom_level(p->wv);
    webkit_web_view_set_zoom_level(p->wv, std::clamp(dy < 0 ? z * 1.1 : z / 1.1, 0.25, 5.0));
    return TRUE;
}

bool kioskKapatmayiReddet(const YerlesikPencere& p);
gboolean silinecek(GtkWidget*, GdkEvent*, gpointer v) {
    if (kioskKapatmayiReddet(*kayit(v))) return TRUE;
    return kayit(v)->kapatmaKurali() ? TRUE : FALSE;
}

void yokOldu(GtkWidget*, gpointer v) { kayit(v)->yokEdildi(); }

void sayfaIletisiGeldi(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer v) {
    auto* p = kayit(v);
    JSCValue* d = webkit_javascript_result_get_js_value(r);
    if (!p->wv || !jsc_value_is_string(d)) return;
    gchar* ham = jsc_value_to_string(d);
    std::string metin = ham ? ham : "";
    g_free(ham);
    // Only the current top document of this view has the current key: the view's address is
    // then the address of the document that posted.
    if (p->anahtar.empty() || !metin.starts_with(p->anahtar)) return;
    metin.erase(0, p->anahtar.size());
    const gchar* adres = webkit_web_view_get_uri(p->wv);
    webIletisi(p->shared_from_this(), metin, adres ? adres : "");
}

void yuklemeDegisti(WebKitWebView*, WebKitLoadEvent olay, gpointer v) {
    auto* p = kayit(v);
    if (olay == WEBKIT_LOAD_FINISHED && !p->hazirOldu) {
        p->hazirOldu = true;
        p->bildir(std::nullopt);
    }
}

void sayfaSureciBitti(WebKitWebView*, WebKitWebProcessTerminationReason neden, gpointer v) {
    auto* p = kayit(v);
    if (neden == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    if (!p->hazirOldu) {
        p->bildir(yerlesikYok());
        return;
    }
    // The page is gone; an empty window would only look alive.
    p->cokme = true;
    gunluk("yerleşik pencerenin sayfa süreci beklenmedik biçimde sonlandı");
    // Not inside the engine's own signal: it still uses the view after this returns.
    auto k = p->shared_from_this();
    p->uiDa([k] {
        if (k->pencere) gtk_widget_destroy(k->pencere);
    });
}

void sayfaKapatmakIstedi(WebKitWebView*, gpointer) { pencereKapat(); }

// ---- what keeps the till on the application (main thread) -------------------------------------

// A top-level navigation committed a new document: the previous one's ports close, its key is
// void, and only a document of the window's own address gets a key (and so the bridge).
void belgeIslendi(WebKitWebView* wv, WebKitLoadEvent olay, gpointer v) {
    if (olay != WEBKIT_LOAD_COMMITTED) return;
    auto* p = kayit(v);
    const gchar* u = webkit_web_view_get_uri(wv);
    std::string adres = u ? u : "";
    std::string anahtar;
    if (kopruKaynagiMi(p->ayar.Adres, adres))
        if (auto a = guvenliRastgele(18)) anahtar = base64Url(*a);
    {
        std::lock_guard kl(p->betikKilidi);
        p->anahtar = anahtar;
        p->bekleyenBetik.clear();
    }
    if (const auto& b = sayfaBaglantisi().belgeDegisti) b();
    if (!anahtar.empty()) {
        std::string ver = "window.__quorvinBelge&&window.__quorvinBelge(" + nlohmann::json(anahtar).dump() + ",true)";
        webkit_web_view_evaluate_javascript(wv, ver.c_str(), static_cast<gssize>(ver.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }
    // about:blank has no response to refuse; once the start document is behind, it would leave
    // the till empty, so the view goes back to where it was.
    if (p->hazirOldu && ustGezinme(adres) == Gezinme::reddet) {
        auto k = p->shared_from_this();
        p->uiDa([k] {
            if (!k->wv) return;
            if (webkit_web_view_can_go_back(k->wv))
                webkit_web_view_go_back(k->wv);
            else
                webkit_web_view_load_uri(k->wv, k->ayar.Adres.c_str());
        });
    }
}

// Mail and telephone links go to the system; a top-level document of any scheme but http(s)
// (a dropped file, data:, blob:) is refused at its response, before it commits. Frames keep
// their own documents: only the main frame's main resource is judged.
gboolean gezinmeKarari(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType tur, gpointer v) {
    auto* p = kayit(v);
    if (tur == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* e = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
        const gchar* h = webkit_uri_request_get_uri(webkit_navigation_action_get_request(e));
        if (!h || ustGezinme(h) != Gezinme::sisteme) return FALSE;
        disAc(h);
        webkit_policy_decision_ignore(d);
        return TRUE;
    }
    if (tur != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !p->hazirOldu) return FALSE;
    auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
    const gchar* h = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(r));
    if (h && ustGezinme(h) == Gezinme::git) return FALSE;
    webkit_policy_decision_ignore(d);
    return TRUE;
}

// A drag from outside the view that carries files or addresses: the engine would open them.
bool disaridanAdresSuruklemesi(GtkWidget* w, GdkDragContext* c) {
    if (gtk_drag_get_source_widget(c) == w) return false;
    for (GList* l = gdk_drag_context_list_targets(c); l; l = l->next) {
        gchar* ad = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
        bool adres = ad && std::string_view(ad) == "text/uri-list";
        g_free(ad);
        if (adres) return true;
    }
    return false;
}
gboolean suruklemeUzerinde(GtkWidget* w, GdkDragContext* c, gint, gint, guint zaman, gpointer) {
    if (!disaridanAdresSuruklemesi(w, c)) return FALSE;
    gdk_drag_status(c, static_cast<GdkDragAction>(0), zaman);
    return TRUE;
}
gboolean suruklemeBirakildi(GtkWidget* w, GdkDragContext* c, gint, gint, guint zaman, gpointer) {
    if (!disaridanAdresSuruklemesi(w, c)) return FALSE;
    gtk_drag_finish(c, FALSE, FALSE, zaman);
    return TRUE;
}

// Kiosk: the user's close (the window manager's, Alt+F4) is refused; pencereKapat, the tray's
// exit and the update's quit destroy the window without asking.
bool kioskKapatmayiReddet(const YerlesikPencere& p) { return p.ayar.Kiosk && !p.cikis; }

// The window manager's state as it is: full screen left or taken by someone else (its menu, the
// page's own request) is followed; in kiosk mode leaving full screen or iconifying is undone.
gboolean pencereDurumuDegisti(GtkWidget*, GdkEventWindowState* e, gpointer v) {
    auto* p = kayit(v);
    bool tam = e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    bool tamDegisti = e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN;
    bool simge = (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    if (p->ayar.Kiosk && p->tamEkran) {
        if ((tamDegisti && !tam) || simge) {
            auto k = p->shared_from_this();
            p->uiDa([k] {
                if (!k->pencere) return;
                gtk_window_deiconify(k->gtkPencere());
                gtk_window_fullscreen(k->gtkPencere());
                gtk_window_present(k->gtkPencere());
            });
        }
        return FALSE;
    }
    if (tamDegisti && tam != p->tamEkran) {
        p->tamEkran = tam;
        if (p->ayar.Profil == "uygulama") tamEkranBildir(tam, p->ayar.Kiosk);
    }
    return FALSE;
}

// The page's own full-screen request takes the window when it is not full screen already;
// leaving it gives back what the window was before.
gboolean sayfaTamEkranaGirdi(WebKitWebView*, gpointer v) {
    auto* p = kayit(v);
    p->tamEkranSayfada = !p->tamEkran;
    return p->tamEkran ? TRUE : FALSE;
}
gboolean sayfaTamEkrandanCikti(WebKitWebView*, gpointer v) {
    auto* p = kayit(v);
    bool birak = p->tamEkranSayfada && !p->ayar.Kiosk;
    p->tamEkranSayfada = false;
    return birak ? FALSE : TRUE;
}

GtkWidget* yeniPencereIstendi(WebKitWebView* wv, WebKitNavigationAction* e, gpointer v);

void acilirHazir(WebKitWebView* wv, gpointer v) {
    auto* p = kayit(v);
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const gchar* baslik = webkit_web_view_get_title(wv);
    gtk_window_set_title(GTK_WINDOW(w), baslik && *baslik ? baslik : urun().Ad.c_str());
    GdkRectangle g{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(wv), &g);
    gtk_window_set_default_size(GTK_WINDOW(w), g.width > 0 ? g.width : 900, g.height > 0 ? g.height : 700);
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(wv));
    // The page's title, once it has one.
    g_signal_connect(wv, "notify::title", G_CALLBACK(+[](WebKitWebView* x, GParamSpec*, gpointer w) {
                         const gchar* t = webkit_web_view_get_title(x);
                         if (t && *t) gtk_window_set_title(GTK_WINDOW(w), t);
                     }),
                     w);
    p->acilirlar.push_back(w);
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* x, gpointer v) {
                         auto& l = kayit(v)->acilirlar;
                         l.erase(std::remove(l.begin(), l.end(), x), l.end());
                     }),
                     p);
    gtk_widget_show_all(w);
}

GtkWidget* yeniPencereIstendi(WebKitWebView* wv, WebKitNavigationAction* e, gpointer v) {
    auto* p = kayit(v);
    const gchar* hedef = webkit_uri_request_get_uri(webkit_navigation_action_get_request(e));
    std::string h = hedef ? hedef : "";
    if (yeniPencereIstegi(p->ayar, h)) return nullptr;
    // A related view shares the page's process and session, and the engine gives it the
    // opener's user content all the same: the bridge takes nothing from it, since only the
    // application view's current document is given a key.
    WebKitUserContentManager* bos = webkit_user_content_manager_new();
    GtkWidget* yeni = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", wv, "user-content-manager", bos,
                                              "settings", webkit_web_view_get_settings(wv), nullptr));
    g_object_unref(bos);
    g_signal_connect(yeni, "ready-to-show", G_CALLBACK(acilirHazir), p);
    g_signal_connect(yeni, "create", G_CALLBACK(yeniPencereIstendi), p);
    g_signal_connect(yeni, "close", G_CALLBACK(+[](WebKitWebView* x, gpointer) {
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
        l = l->next;
        auto e = webkit_context_menu_item_get_stock_action(oge);
        if (std::find(std::begin(atilan), std::end(atilan), e) != std::end(atilan)) webkit_context_menu_remove(m, oge);
    }
    if (p->ayar.Profil == "uygulama" && p->tamEkranEylemi) {
        webkit_context_menu_append(m, webkit_context_menu_item_new_separator());
        webkit_context_menu_append(
            m, webkit_context_menu_item_new_from_gaction(G_ACTION(p->tamEkranEylemi), "Tam ekran\tF11", nullptr));
        webkit_context_menu_append(m, webkit_context_menu_item_new_from_gaction(G_ACTION(p->ayarlarEylemi),
                                                                                "Uygulama ayarları…\tCtrl+,", nullptr));
    }
    // Leading and trailing separators left by the removals.
    for (;;) {
        GList* l = webkit_context_menu_get_items(m);
        if (!l) break;
        auto* ilk = static_cast<WebKitContextMenuItem*>(l->data);
        if (!webkit_context_menu_item_is_separator(ilk)) break;
        webkit_context_menu_remove(m, ilk);
    }
    return webkit_context_menu_get_n_items(m) == 0;
}

// The window's own menu items (the context menu stands in for the system menu).
void menuKur(YerlesikPencere& p) {
    if (p.ayar.Profil != "uygulama") return;
    p.tamEkranEylemi = g_simple_action_new("tamekran", nullptr);
    p.ayarlarEylemi = g_simple_action_new("ayarlar", nullptr);
    g_signal_connect(p.tamEkranEylemi, "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer v) { kayit(v)->tamEkranDegistir(); }), &p);
    g_signal_connect(p.ayarlarEylemi, "activate",
                     G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer) { ayarlarIste(); }), nullptr);
    if (p.ayar.Kiosk) g_simple_action_set_enabled(p.tamEkranEylemi, FALSE);
}

// The top-document part of the bridge. Every message carries the document's key, which the
// window hands over after the commit (belgeAnahtariVer); until then messages wait in order. The
// handler's script object is made anew after garbage collection, so the sender goes on its
// prototype, which this document's global keeps alive. __quorvinBelge(k) tells whether k is this
// document's key (the window's scripts run only then); __quorvinBelge(k, true) sets it.
constexpr const char* anahtarBetigi =
    "(function(){var w=window.webkit,h=w&&w.messageHandlers&&w.messageHandlers.quorvin;if(!h)return;"
    "var o=Object.getPrototypeOf(h),p=o.postMessage,k=null,q=[];"
    "try{Object.defineProperty(o,'postMessage',{value:function(m){if(k===null){q.push([this,m]);return;}"
    "return p.call(this,k+m)}});}catch(e){}"
    "try{Object.defineProperty(window,'__quorvinBelge',{value:function(y,koy){if(koy&&typeof y==='string'){k=y;"
    "var b=q;q=[];for(var i=0;i<b.length;i++)p.call(b[i][0],k+b[i][1]);}return k!==null&&k===y}});}catch(e){}"
    "})();\n";

// A script of the window for the document whose key is `anahtar`: it runs only there.
std::string belgeyeBetik(const std::string& anahtar, const std::string& betik) {
    return "if(window.__quorvinBelge&&window.__quorvinBelge(" + nlohmann::json(anahtar).dump() + ")){try{" + betik +
           "\n}catch(e){}}\n";
}

bool gtkHazir() {
    if (ortamDegeri("DISPLAY").empty() && ortamDegeri("WAYLAND_DISPLAY").empty()) return false;
    static bool hazir = gtk_init_check(nullptr, nullptr);
    return hazir;
}

// What is left in the main context when a window has ended (the destroyed window's events),
// and the X server told, so that no dead window stays on the screen while the program goes on.
void bekleyenleriBosalt() {
    for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_sync(d);
}

WebKitWebView* gorunumKur(YerlesikPencere& p) {
    Urun u = urun();
    // The data folder keeps the same layout on both platforms.
    std::string profil = yolBirlestir(veriKlasoru, "WebView2-" + p.ayar.Profil);
    klasorOlustur(profil, 0700);
    WebKitWebsiteDataManager* veri =
        webkit_website_data_manager_new("base-data-directory", yolBirlestir(profil, "veri").c_str(),
                                        "base-cache-directory", yolBirlestir(profil, "onbellek").c_str(), nullptr);
    WebKitWebContext* baglam = webkit_web_context_new_with_website_data_manager(veri);
    g_object_unref(veri);

    WebKitSettings* ayar = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(ayar, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(ayar, FALSE);
    webkit_settings_set_zoom_text_only(ayar, FALSE);
    const gchar* ua = webkit_settings_get_user_agent(ayar);
    if (ua && *ua) webkit_settings_set_user_agent(ayar, kullaniciAjani(ua).c_str());

    p.icerik = webkit_user_content_manager_new();
    std::string betik = anahtarBetigi;
    if (const auto& b = sayfaBaglantisi(); b.betik) betik += b.betik();
    WebKitUserScript* us = webkit_user_script_new(betik.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(p.icerik, us);
    webkit_user_script_unref(us);
    g_signal_connect(p.icerik, "script-message-received::quorvin", G_CALLBACK(sayfaIletisiGeldi), &p);
    webkit_user_content_manager_register_script_message_handler(p.icerik, "quorvin");

    auto* wv = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", baglam, "settings", ayar,
                                            "user-content-manager", p.icerik, nullptr));
    g_object_unref(baglam);
    g_object_unref(ayar);
    g_object_unref(p.icerik);  // the view holds it
    g_signal_connect(wv, "load-changed", G_CALLBACK(yuklemeDegisti), &p);
    g_signal_connect(wv, "web-process-terminated", G_CALLBACK(sayfaSureciBitti), &p);
    g_signal_connect(wv, "create", G_CALLBACK(yeniPencereIstendi), &p);
    g_signal_connect(wv, "close", G_CALLBACK(sayfaKapatmakIstedi), &p);
    g_signal_connect(wv, "context-menu", G_CALLBACK(baglamMenusu), &p);
    g_signal_connect(wv, "scroll-event", G_CALLBACK(kaydirildi), &p);
    g_signal_connect(wv, "load-changed", G_CALLBACK(belgeIslendi), &p);
    g_signal_connect(wv, "decide-policy", G_CALLBACK(gezinmeKarari), &p);
    g_signal_connect(wv, "drag-motion", G_CALLBACK(suruklemeUzerinde), &p);
    g_signal_connect(wv, "drag-drop", G_CALLBACK(suruklemeBirakildi), &p);
    g_signal_connect(wv, "enter-fullscreen", G_CALLBACK(sayfaTamEkranaGirdi), &p);
    g_signal_connect(wv, "leave-fullscreen", G_CALLBACK(sayfaTamEkrandanCikti), &p);
    return wv;
}

}  // namespace

HataVar yerlesikCalistir(const PencereAyar& ayar, const YerlesikAyari& ic) {
    if (!gtkHazir()) return yerlesikYok();
    auto anahtar = guvenliRastgele(18);
    if (!anahtar) return yerlesikYok();

    auto p = std::make_shared<YerlesikPencere>(ayar);
    p->anahtar = base64Url(*anahtar);
    p->dongu = g_main_loop_new(nullptr, FALSE);
    etkinPencereKoy(p);
    struct Temizle {
        ~Temizle() { etkinPencereKoy(nullptr); }
    } temizle;

    Urun u = urun();
    p->pencere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(p->gtkPencere(), (ayar.Baslik.empty() ? u.Ad : ayar.Baslik).c_str());
    gtk_window_set_icon_name(p->gtkPencere(), "applications-office");
    gtk_window_set_default_size(p->gtkPencere(), ayar.Genislik == 0 ? 1366 : ayar.Genislik,
                                ayar.Genislik == 0 ? 820 : ayar.Yukseklik);
    g_signal_connect(p->pencere, "destroy", G_CALLBACK(yokOldu), p.get());
    g_signal_connect(p->pencere, "delete-event", G_CALLBACK(silinecek), p.get());
    g_signal_connect(p->pencere, "key-press-event", G_CALLBACK(tusBasildi), p.get());
    g_signal_connect(p->pencere, "window-state-event", G_CALLBACK(pencereDurumuDegisti), p.get());
    menuKur(*p);

    p->wv = gorunumKur(*p);
    gtk_container_add(GTK_CONTAINER(p->pencere), GTK_WIDGET(p->wv));
    // Ready once the page's process has loaded an empty document, before the first navigation.
    webkit_web_view_load_html(p->wv, "", "about:blank");

    bool zamanDoldu = false;
    guint saat = g_timeout_add(
        static_cast<guint>(std::max<long long>(ic.hazirlikSuresi.count(), 1)),
        [](gpointer v) -> gboolean {
            *static_cast<bool*>(v) = true;
            return G_SOURCE_REMOVE;
        },
        &zamanDoldu);
    std::optional<HataVar> sonuc;
    while (!(sonuc = p->hazir.dene()) && !zamanDoldu && p->pencere) g_main_context_iteration(nullptr, TRUE);
    if (!zamanDoldu) g_source_remove(saat);
    if (!sonuc || *sonuc || !p->pencere) {
        if (p->pencere) gtk_widget_destroy(p->pencere);
        bekleyenleriBosalt();
        return yerlesikYok();
    }

    std::weak_ptr<YerlesikPencere> z = p;
    betikYayinla([z](const std::string& betik) {
        auto k = z.lock();
        if (!k) return;
        // The page's process pays a cost per evaluation that grows with the evaluations still
        // waiting, so a burst of replies is carried in one evaluation: scripts are gathered
        // in order and the first of them schedules the run of all.
        bool ilk;
        {
            std::lock_guard kl(k->betikKilidi);
            // Nothing goes to a document that fails the bridge's rule; what is queued for one
            // document runs only in it (its key), never in the next one.
            if (k->anahtar.empty()) return;
            ilk = k->bekleyenBetik.empty() && !k->betikYolda;
            // Each on its own: one script that throws must not stop the others.
            k->bekleyenBetik += belgeyeBetik(k->anahtar, betik);
        }
        if (!ilk) return;
        k->uiDa([k] { k->betikleriCalistir(); });
    });
    struct Kapat {
        ~Kapat() { betikKaldir(); }
    } kapat;

    p->tamEkranUygula(tamEkranTercihi(ayar));
    if (!p->tamEkran) gtk_window_maximize(p->gtkPencere());
    gtk_widget_show_all(p->pencere);
    gtk_window_present(p->gtkPencere());
    if (u.Tepside && ayar.Profil == "uygulama") p->tepsiEkle();
    webkit_web_view_load_uri(p->wv, ayar.Adres.c_str());
    gunluk("yerleşik pencere açıldı (WebKitGTK)");

    if (p->pencere) g_main_loop_run(p->dongu);
    bekleyenleriBosalt();
    if (p->cokme) return yerlesikCokmesi();
    return std::nullopt;
}
