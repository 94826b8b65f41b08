#pragma once
// The WebKitGTK engine's window record, shared by the engine's two files: the window and its
// steps (yerlesik_linux.cpp) and what keeps the till on the application, the documents' keys and
// the navigation guard (yerlesik_belge_linux.cpp). Linux only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/durum.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "window/kurtarma_linux.hpp"
#include "window/masaustu_linux.hpp"
#include "window/tepsi.hpp"
#include "window/tepsi_linux.hpp"
#include "window/yerlesik.hpp"

namespace yerlesikLinuxIc {

// Runs a script in the view's current top document through the page module (see
// src/eklenti/sayfa_eklentisi_linux.cpp); `bitti`, when given, is called once it has run.
void sayfadaCalistir(WebKitWebView* wv, const std::string& betik, GAsyncReadyCallback bitti, gpointer veri);
// The folder of the page module, beside the executable.
std::string sayfaEklentisiKlasoru();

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
    // frames have no channel, a pop-up's goes to its own view, which nothing hears. Made anew at every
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
        // The engine starts its network process with the first network load only; asked for the
        // application's host now, it starts beside the page's process, not after the readiness.
        if (auto u = urlCoz(ayar.Adres))
            webkit_web_context_prefetch_dns(webkit_web_view_get_context(wv), u->host.c_str());
        // Ready once the page's process has loaded the first document, before the first navigation.
        if (ic.hazirlikBelgesi.empty())
            webkit_web_view_load_html(wv, "", "about:blank");
        else
            webkit_web_view_load_uri(wv, ic.hazirlikBelgesi.c_str());
        // Shown while that process starts: after the readiness the show (about 10 ms of this
        // thread) would stand before the first navigation. Already in the full-screen state the
        // start will choose, so that a kiosk never shows another frame.
        if (tamEkranTercihi(ayar))
            gtk_window_fullscreen(gtkPencere());
        else
            gtk_window_maximize(gtkPencere());
        gtk_widget_show_all(pencere);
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
        sayfadaCalistir(
            wv, b,
            [](GObject* o, GAsyncResult* r, gpointer v) {
                std::unique_ptr<std::weak_ptr<YerlesikPencere>> z(static_cast<std::weak_ptr<YerlesikPencere>*>(v));
                GError* hata = nullptr;
                if (WebKitUserMessage* y = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(o), r, &hata))
                    g_object_unref(y);
                // The scripts catch their own errors; what is left is a view or page process that
                // went away.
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

inline YerlesikPencere* kayit(gpointer v) { return static_cast<YerlesikPencere*>(v); }

// ---- the documents' keys and the navigation guard (yerlesik_belge_linux.cpp)

// The key's script, the view's first.
extern const char* const anahtarBetigi;

gboolean sayfaIletisiGeldi(WebKitWebView*, WebKitUserMessage* m, gpointer v);
void belgeIslendi(WebKitWebView* wv, WebKitLoadEvent olay, gpointer v);
gboolean gezinmeKarari(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType tur, gpointer v);
gboolean suruklemeUzerinde(GtkWidget* w, GdkDragContext* c, gint, gint, guint zaman, gpointer);
gboolean suruklemeBirakildi(GtkWidget* w, GdkDragContext* c, gint, gint, guint zaman, gpointer);

}  // namespace yerlesikLinuxIc
