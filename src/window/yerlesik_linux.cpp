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
#include "window/kurtarma_linux.hpp"
#include "window/masaustu_linux.hpp"
#include "window/tepsi.hpp"
#include "window/tepsi_linux.hpp"
#include "window/yerlesik.hpp"

namespace {

// A document's key as text: one character of 64 per random byte (6 of its bits), so 18 bytes give
// 108 bits. Not an encoding of the bytes: nothing decodes it.
std::string anahtarMetni(std::string_view b) {
    static constexpr char harf[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string o;
    for (unsigned char c : b) o.push_back(harf[c & 63]);
    return o;
}

struct YerlesikPencere final : YerlesikTemel {
    explicit YerlesikPencere(PencereAyar a) : YerlesikTemel(std::move(a)) {}

    GtkWidget* pencere = nullptr;  // null once destroyed
    WebKitWebView* wv = nullptr;
    WebKitUserContentManager* icerik = nullptr;
    GMainLoop* dongu_ = nullptr;
    std::vector<GtkWidget*> acilirlar;  // windows of the page's pop-ups
    GSimpleAction* tamEkranEylemi = nullptr;
    GSimpleAction* ayarlarEylemi = nullptr;

    bool hazirOldu = false;
    bool cokme = false;  // the page's process died
    // The current top document's key, sent with every message by the script in that document:
    // frames of other origins and pop-ups share the handler but never get it. Made anew at every
    // commit and handed only to a document that passes the bridge's rule; empty otherwise.
    std::string anahtar;
    std::unique_ptr<SniTepsi> tepsi;
    std::unique_ptr<BildirimIzleyici> bildirim;
    std::vector<WebKitUserScript*> betikler;  // every script of the view, kept for the way back
    std::unique_ptr<GtkKurtarma> kurtarma;

    ~YerlesikPencere() override {
        kurtarma.reset();
        for (auto* s : betikler) webkit_user_script_unref(s);
        for (auto* e : {tamEkranEylemi, ayarlarEylemi})
            if (e) g_object_unref(e);
        if (dongu_) g_main_loop_unref(dongu_);
    }

    std::shared_ptr<YerlesikPencere> ben() { return std::static_pointer_cast<YerlesikPencere>(shared_from_this()); }
    std::weak_ptr<YerlesikPencere> zayif() { return ben(); }

    // One wake-up per action; each holds the record until it has run, on whatever loop the main
    // context runs then.
    void uyandir() override {
        auto* p = new std::shared_ptr<YerlesikPencere>(ben());
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer v) -> gboolean {
                (*static_cast<std::shared_ptr<YerlesikPencere>*>(v))->kuyruguBosalt();
                return G_SOURCE_REMOVE;
            },
            p, [](gpointer v) { delete static_cast<std::shared_ptr<YerlesikPencere>*>(v); });
    }

    // ---- engine steps
    const char* motorAdi() const override { return "WebKitGTK"; }
    HataVar olustur(const PencereKurulumu& k) override;
    HataVar motoruBaslat(const PencereKurulumu&, const YerlesikAyari& ic) override {
        // Ready once the page's process has loaded the first document, before the first navigation.
        if (ic.hazirlikBelgesi.empty())
            webkit_web_view_load_html(wv, "", "about:blank");
        else
            webkit_web_view_load_uri(wv, ic.hazirlikBelgesi.c_str());
        return std::nullopt;
    }
    void bekle(std::chrono::milliseconds enCok) override {
        bool doldu = false;
        guint saat = g_timeout_add(
            static_cast<guint>(std::max<long long>(enCok.count(), 1)),
            [](gpointer v) -> gboolean {
                *static_cast<bool*>(v) = true;
                return G_SOURCE_REMOVE;
            },
            &doldu);
        g_main_context_iteration(nullptr, TRUE);
        if (!doldu) g_source_remove(saat);
    }
    bool acik() const override { return pencere != nullptr; }
    void betikEkle(const std::string& betik) override {
        WebKitUserScript* us = webkit_user_script_new(betik.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(icerik, us);
        betikler.push_back(us);
    }
    void olaylariBagla() override;
    void tamEkranKoy(bool acik) override {
        if (acik) {
            gtk_window_fullscreen(gtkPencere());
        } else {
            // Leaving always gives a maximised window, whatever it was before.
            gtk_window_unfullscreen(gtkPencere());
            gtk_window_maximize(gtkPencere());
        }
    }
    void goster() override {
        if (!tamEkran) gtk_window_maximize(gtkPencere());
        gtk_widget_show_all(pencere);
        gtk_window_present(gtkPencere());
    }
    void git(const std::string& adres) override { webkit_web_view_load_uri(wv, adres.c_str()); }
    void dongu() override {
        if (pencere) g_main_loop_run(dongu_);
    }
    void kapat() override;
    void geriDon() override {
        if (!wv) return;
        if (webkit_web_view_can_go_back(wv))
            webkit_web_view_go_back(wv);
        else
            webkit_web_view_load_uri(wv, ayar.Adres.c_str());
    }
    HataVar sonuc() const override {
        if (cokme) return yerlesikCokmesi();
        return std::nullopt;
    }
    void kendiSayfasiniGoster(const CevrimdisiGosterim& g) override {
        if (kurtarma) kurtarma->sayfaGoster(g);
    }
    void yenidenYukle() override {
        if (kurtarma) kurtarma->yenidenYukle();
    }
    void cokmeyleBitir() override {
        cokme = true;
        // Not inside the engine's own signal: it still uses the view after this returns.
        uiDa([this] {
            if (pencere) gtk_widget_destroy(pencere);
        });
    }

    // One evaluation of the gathered scripts; its end lets the next ones go. Nothing once the view
    // is gone. They run only in the document that holds the current key: one that commits
    // before the evaluation arrives does not get them.
    void betikYurut(const std::string& hepsi) override {
        if (!wv || anahtar.empty()) {
            betikBitti();
            return;
        }
        std::string b =
            "if(window.__quorvinBelge&&window.__quorvinBelge(" + nlohmann::json(anahtar).dump() + ")){" + hepsi + "}\n";
        webkit_web_view_evaluate_javascript(
            wv, b.c_str(), static_cast<gssize>(b.size()), nullptr, nullptr, nullptr,
            [](GObject* o, GAsyncResult* r, gpointer v) {
                std::unique_ptr<std::weak_ptr<YerlesikPencere>> z(static_cast<std::weak_ptr<YerlesikPencere>*>(v));
                GError* hata = nullptr;
                if (JSCValue* d = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, &hata))
                    g_object_unref(d);
                // The scripts catch their own errors; what is left is a view that went away.
                if (hata) g_error_free(hata);
                if (auto k = z->lock()) k->betikBitti();
            },
            new std::weak_ptr<YerlesikPencere>(zayif()));
    }

    GtkWindow* gtkPencere() const { return GTK_WINDOW(pencere); }

    void one() override {
        if (!pencere) return;
        gtk_widget_show(pencere);
        gtk_window_deiconify(gtkPencere());
        if (tamEkran) tamEkranUygula(true);
        gtk_window_present(gtkPencere());
    }

    // Any thread. Final: also from the tray, where the window is hidden, and during the bring-up.
    void kapatIste() override {
        cikis = true;
        uiDa([k = ben()] {
            if (k->pencere) gtk_widget_destroy(k->pencere);
        });
    }

    void tepsiEkle() override {
        if (tepsi) return;
        tepsi = SniTepsi::kur(urun().Kod, urun().Ad, tepsiMenusu(), std::weak_ptr<TepsiSahibi>(ben()));
        tepside = tepsi != nullptr;
    }

    void balon(const std::string& baslik, const std::string& metin) override {
        if (!bildirim) {
            std::weak_ptr<YerlesikPencere> z = zayif();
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
        if (k.reddet) return true;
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
        if (dongu_) g_main_loop_quit(dongu_);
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

gboolean silinecek(GtkWidget*, GdkEvent*, gpointer v) { return kayit(v)->kapatmaKurali() ? TRUE : FALSE; }

void yokOldu(GtkWidget*, gpointer v) { kayit(v)->yokEdildi(); }

void anahtarVer(YerlesikPencere* p);

void sayfaIletisiGeldi(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer v) {
    auto* p = kayit(v);
    JSCValue* d = webkit_javascript_result_get_js_value(r);
    if (!p->wv || !jsc_value_is_string(d)) return;
    gchar* ham = jsc_value_to_string(d);
    std::string metin = ham ? ham : "";
    g_free(ham);
    // The document's start script asks once it has run: the key given at the commit can reach
    // the document before that script, and would be lost.
    if (metin.empty()) {
        anahtarVer(p);
        return;
    }
    if (p->anahtar.empty() || !metin.starts_with(p->anahtar)) return;
    metin.erase(0, p->anahtar.size());
    // The view's address is the document that posted: only its current top document has the key.
    const gchar* adres = webkit_web_view_get_uri(p->wv);
    p->iletiGeldi(metin, adres ? adres : "");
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
        p->bildir(Hata("sayfa süreci bitti (" + std::to_string(static_cast<int>(neden)) + ")"));
        return;
    }
    // An empty window would only look alive: the application reloads, or the window ends.
    p->sayfaSureciKapandi();
}

void sayfaKapatmaIstegi(WebKitWebView*, gpointer v) { kayit(v)->sayfaKapatmakIstedi(); }

// ---- what keeps the till on the application

// Hands the current key to the view's top document, which keeps it only if its own origin is
// the window's.
void anahtarVer(YerlesikPencere* p) {
    if (!p->wv || p->anahtar.empty()) return;
    std::string ver = "window.__quorvinBelge&&window.__quorvinBelge(" + nlohmann::json(p->anahtar).dump() + ",true," +
                      nlohmann::json(p->ayar.Adres).dump() + ")";
    webkit_web_view_evaluate_javascript(p->wv, ver.c_str(), static_cast<gssize>(ver.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

// A top-level navigation committed a new document: the previous one's key is void, and only a
// document of the window's own address gets one (and so the bridge).
void belgeIslendi(WebKitWebView* wv, WebKitLoadEvent olay, gpointer v) {
    if (olay != WEBKIT_LOAD_COMMITTED) return;
    auto* p = kayit(v);
    const gchar* u = webkit_web_view_get_uri(wv);
    p->anahtar.clear();
    if (!p->belgeGeldi(u ? u : "")) return;
    auto a = guvenliRastgele(18);
    if (!a) return;
    p->anahtar = anahtarMetni(*a);
    anahtarVer(p);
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
        p->gezinmeBasliyor(h);
        webkit_policy_decision_ignore(d);
        return TRUE;
    }
    if (tur != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
    const gchar* h = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(r));
    if (h && p->gezinmeBasliyor(h) == Gezinme::git) return FALSE;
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

gboolean pencereDurumu(GtkWidget*, GdkEventWindowState* e, gpointer v) {
    auto* p = kayit(v);
    bool tam = (e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
                   ? (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0
                   : p->tamEkran;
    bool simge = (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    p->pencereDurumuDegisti(tam, simge);
    return FALSE;
}

gboolean sayfaTamEkranGirisi(WebKitWebView*, gpointer v) { return kayit(v)->sayfaTamEkranaGirdi() ? TRUE : FALSE; }
gboolean sayfaTamEkranCikisi(WebKitWebView*, gpointer v) { return kayit(v)->sayfaTamEkrandanCikti() ? TRUE : FALSE; }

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
    if (p->yeniPencere(h)) return nullptr;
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
// window hands over after the commit (belgeIslendi); until then messages wait in order. The
// handler's script object is made anew after garbage collection, so the sender goes on its
// prototype, which this document's global keeps alive. __quorvinBelge(k) tells whether k is this
// document's key (the window's scripts run only then); __quorvinBelge(k, true, adres) sets it.
// The view's address at a commit can be that of a newer navigation already under way, so the
// document itself takes the key only when its own origin, read before any page script ran, is
// the window's. An empty message asks for the key again (see sayfaIletisiGeldi).
constexpr const char* anahtarBetigi =
    "(function(){var w=window.webkit,h=w&&w.messageHandlers&&w.messageHandlers.quorvin;if(!h)return;"
    "var o=Object.getPrototypeOf(h),p=o.postMessage,k=null,q=[],U=URL,L=location.origin,P=location.protocol;"
    "try{Object.defineProperty(o,'postMessage',{value:function(m){if(k===null){q.push([this,m]);return;}"
    "return p.call(this,k+m)}});}catch(e){}"
    "try{Object.defineProperty(window,'__quorvinBelge',{value:function(y,koy,adres){if(koy){"
    "if(typeof y!=='string'||(P!=='http:'&&P!=='https:'))return false;"
    "try{if(new U(adres).origin!==L)return false}catch(e){return false}k=y;"
    "var b=q;q=[];for(var i=0;i<b.length;i++)p.call(b[i][0],k+b[i][1]);return true}"
    "return k!==null&&k===y}});}catch(e){}"
    "try{p.call(h,'')}catch(e){}"
    "})();\n";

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

WebKitWebView* gorunumKur(YerlesikPencere& p, const std::string& profil) {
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

    // The key's script comes first, so that the bridge's script (added when ready) posts with it.
    p.icerik = webkit_user_content_manager_new();
    auto* wv = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", baglam, "settings", ayar,
                                            "user-content-manager", p.icerik, nullptr));
    g_object_unref(baglam);
    g_object_unref(ayar);
    g_object_unref(p.icerik);  // the view holds it
    p.wv = wv;
    p.betikEkle(anahtarBetigi);
    g_signal_connect(wv, "load-changed", G_CALLBACK(yuklemeDegisti), &p);
    g_signal_connect(wv, "web-process-terminated", G_CALLBACK(sayfaSureciBitti), &p);
    return wv;
}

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

void YerlesikPencere::olaylariBagla() {
    g_signal_connect(icerik, "script-message-received::quorvin", G_CALLBACK(sayfaIletisiGeldi), this);
    webkit_user_content_manager_register_script_message_handler(icerik, "quorvin");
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
    if (pencere) gtk_widget_destroy(pencere);
    bekleyenleriBosalt();
}

}  // namespace

Sonuc<std::shared_ptr<YerlesikTemel>> yerlesikMotoru(const PencereAyar& ayar) {
    if (!gtkHazir()) return hataDon("ekran yok ya da GTK başlatılamadı");
    // The documents' keys come from here: a system without it has no window.
    if (auto a = guvenliRastgele(18); !a) return hataDon("pencere anahtarı üretilemedi: " + a.error().metin);
    return std::make_shared<YerlesikPencere>(ayar);
}
