#include "window/kurtarma_linux.hpp"

#include "core/gunluk.hpp"
#include "core/url.hpp"
#include "core/urun.hpp"
#include "window/yerlesik.hpp"

namespace {

GtkKurtarma* kayit(gpointer v) { return static_cast<GtkKurtarma*>(v); }

// A cancelled load (replaced by another, turned into a download, taken over by a plug-in) is
// not a failure of the application.
GezinmeSonucu sonucu(GError* h) {
    if (!h) return GezinmeSonucu::hata;
    if (g_error_matches(h, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return GezinmeSonucu::iptal;
    if (h->domain == WEBKIT_POLICY_ERROR) return GezinmeSonucu::iptal;
    if (g_error_matches(h, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) return GezinmeSonucu::iptal;
    return GezinmeSonucu::hata;
}

// Told through the window open then: a print job may end after its window.
void yaziciBildirimi(std::string baslik, std::string metin) {
    if (auto p = etkinPencere()) p->uiDa([r = p.get(), baslik, metin] { r->balon(baslik, metin); });
}

constexpr const char* yaziciYokBasligi = "Yazıcı bulunamadı";
constexpr const char* yaziciYokMetni =
    "Bu bilgisayarda varsayılan yazıcı tanımlı değil. Yazıcıyı kurup varsayılan yapın, sonra yeniden yazdırın.";

}  // namespace

GtkKurtarma::GtkKurtarma(GtkKurtarmaBaglami baglam) : b(std::move(baglam)) {
    g_signal_connect(b.wv, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent o, gpointer v) { kayit(v)->yuklemeDegisti(o); }),
                     this);
    g_signal_connect(b.wv, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* adres, GError* h, gpointer v) -> gboolean {
                         return kayit(v)->yuklemeBasarisiz(adres, h);
                     }),
                     this);
    g_signal_connect(b.wv, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* k, WebKitPolicyDecisionType t,
                                    gpointer v) -> gboolean { return kayit(v)->gezinmeKarari(k, t); }),
                     this);
    g_signal_connect(b.wv, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* is, gpointer v) -> gboolean {
                         return kayit(v)->yazdir(is);
                     }),
                     this);
    g_signal_connect(
        b.wv, "script-dialog",
        G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* d, gpointer v) -> gboolean { return kayit(v)->diyalog(d); }),
        this);
    // The view goes with its window; nothing here may reach it after that.
    g_signal_connect(b.wv, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer v) {
                         g_signal_handlers_disconnect_by_data(w, v);
                         kayit(v)->b.wv = nullptr;
                     }),
                     this);
}

GtkKurtarma::~GtkKurtarma() {
    if (b.wv) g_signal_handlers_disconnect_by_data(b.wv, this);
}

void GtkKurtarma::yuklemeDegisti(WebKitLoadEvent olay) {
    // The policy decision puts the scripts back first; this is for when another handler of the
    // view took that decision before ours ran.
    if (olay == WEBKIT_LOAD_STARTED && b.pencere->sayfadaBekliyor()) betikleriGeriKoy();
    // A load that commits has reached its server: the document is the application's from here
    // on (its scripts may post before the load finishes).
    if (olay != WEBKIT_LOAD_COMMITTED || !b.wv) return;
    const gchar* adres = webkit_web_view_get_uri(b.wv);
    b.pencere->gezinmeBitti(GezinmeSonucu::tamam, adres ? adres : "");
}

bool GtkKurtarma::yuklemeBasarisiz(const char* adres, GError* hata) {
    b.pencere->gezinmeBitti(sonucu(hata), adres ? adres : "");
    // The engine's own error page is left out whenever the shell's page is on its way.
    return b.pencere->kendiSayfasinda();
}

void GtkKurtarma::sayfaGoster(const CevrimdisiGosterim& g) {
    if (!b.wv) return;
    // The shell's page gets no bridge (nor the window's key); the next navigation from it brings
    // the scripts back.
    webkit_user_content_manager_remove_all_scripts(b.icerik);
    betiklerKaldirildi = true;
    // Shown for the failed address: a reload of it goes to the application.
    webkit_web_view_load_alternate_html(b.wv, g.html.c_str(), g.adres.c_str(), nullptr);
}

void GtkKurtarma::yenidenYukle() {
    if (!b.wv) return;
    betikleriGeriKoy();
    const gchar* adres = webkit_web_view_get_uri(b.wv);
    std::string a = adres && *adres && std::string_view(adres) != "about:blank" ? adres : b.pencere->ayar.Adres;
    webkit_web_view_load_uri(b.wv, a.c_str());
}

void GtkKurtarma::betikleriGeriKoy() {
    if (!betiklerKaldirildi || !b.betikler) return;
    betiklerKaldirildi = false;
    for (auto* s : *b.betikler) webkit_user_content_manager_add_script(b.icerik, s);
}

bool GtkKurtarma::gezinmeKarari(WebKitPolicyDecision* karar, WebKitPolicyDecisionType tur) {
    // The shell's page, once shown, leaves only for the application: the scripts are back in
    // place before the engine makes the next document.
    if (tur != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !betiklerKaldirildi) return false;
    if (!b.pencere->sayfadaBekliyor()) return false;
    auto* n = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(karar));
    const gchar* hedef = webkit_uri_request_get_uri(webkit_navigation_action_get_request(n));
    auto u = urlCoz(hedef ? hedef : "");
    if (u && (u->sema == "http" || u->sema == "https")) betikleriGeriKoy();
    return false;
}

bool GtkKurtarma::yazdir(WebKitPrintOperation* is) {
    // A till prints at once to the default printer, as the Windows build's kiosk printing does.
    g_object_ref(is);
    g_signal_connect(is, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* h, gpointer) {
                         gunluk("yazdırılamadı: %s", h && h->message ? h->message : "");
                         if (g_error_matches(h, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND))
                             yaziciBildirimi(yaziciYokBasligi, yaziciYokMetni);
                         else
                             yaziciBildirimi(
                                 "Yazdırılamadı",
                                 "Belge yazıcıya gönderilemedi. Yazıcının açık ve bağlı olduğunu denetleyin.");
                     }),
                     nullptr);
    g_signal_connect(is, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer) { g_object_unref(o); }),
                     nullptr);
    webkit_print_operation_print(is);
    return true;
}

bool GtkKurtarma::diyalog(WebKitScriptDialog* d) {
    auto tur = webkit_script_dialog_get_dialog_type(d);
    GtkWidget* k =
        gtk_message_dialog_new(b.ust, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               tur == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(d));
    // The product's name, never the page's address.
    gtk_window_set_title(GTK_WINDOW(k), urun().Ad.c_str());
    GtkWidget* giris = nullptr;
    switch (tur) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            gtk_dialog_add_button(GTK_DIALOG(k), "Tamam", GTK_RESPONSE_OK);
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            gtk_dialog_add_buttons(GTK_DIALOG(k), "Sayfada kal", GTK_RESPONSE_CANCEL, "Sayfadan ayrıl", GTK_RESPONSE_OK,
                                   nullptr);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            giris = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(giris), webkit_script_dialog_prompt_get_default_text(d));
            gtk_entry_set_activates_default(GTK_ENTRY(giris), TRUE);
            gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(k))), giris, FALSE, FALSE,
                             0);
            gtk_widget_show(giris);
            [[fallthrough]];
        }
        default:
            gtk_dialog_add_buttons(GTK_DIALOG(k), "İptal", GTK_RESPONSE_CANCEL, "Tamam", GTK_RESPONSE_OK, nullptr);
            break;
    }
    gtk_dialog_set_default_response(GTK_DIALOG(k), GTK_RESPONSE_OK);
    int yanit = gtk_dialog_run(GTK_DIALOG(k));
    if (tur == WEBKIT_SCRIPT_DIALOG_CONFIRM || tur == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(d, yanit == GTK_RESPONSE_OK);
    if (tur == WEBKIT_SCRIPT_DIALOG_PROMPT)
        webkit_script_dialog_prompt_set_text(d,
                                             yanit == GTK_RESPONSE_OK ? gtk_entry_get_text(GTK_ENTRY(giris)) : nullptr);
    gtk_widget_destroy(k);
    return true;
}
