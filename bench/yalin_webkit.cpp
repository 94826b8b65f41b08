// The references of bench/pencere_acilis.sh: a bare GTK 3 + WebKitGTK program that shows one page
// in a maximised window and does nothing else; with "yanki", the same program also answers every
// message the page posts to the handler "yanki" with the message itself, over the channel the
// shell uses (a script message in, a script evaluation out, one evaluation in flight and what
// arrives meanwhile joined into the next one), as the native echo of the bridge's bursts. With
// "ileti", the echo and a script at every document's start that posts one message, as the shell's
// bridge does on every load: the bare engine with its message channel in use, for memory. With
// "modul", the echo over the shell's own channel: the page module beside this program
// (sayfa-eklentisi/quorvin-sayfa.so), user messages both ways, the same joining.
//   yalin_webkit URL [yanki|ileti|modul]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

struct Yanki {
    WebKitWebView* wv = nullptr;
    std::string bekleyen;
    bool yolda = false;
    bool modul = false;
};

void gonder(Yanki* y) {
    if (y->yolda || y->bekleyen.empty()) return;
    std::string hepsi;
    hepsi.swap(y->bekleyen);
    y->yolda = true;
    if (y->modul) {
        webkit_web_view_send_message_to_page(
            y->wv, webkit_user_message_new("calistir", g_variant_new_string(hepsi.c_str())), nullptr,
            [](GObject* o, GAsyncResult* r, gpointer v) {
                if (WebKitUserMessage* m = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(o), r, nullptr))
                    g_object_unref(m);
                auto* y = static_cast<Yanki*>(v);
                y->yolda = false;
                gonder(y);
            },
            y);
        return;
    }
    webkit_web_view_evaluate_javascript(
        y->wv, hepsi.c_str(), static_cast<gssize>(hepsi.size()), nullptr, nullptr, nullptr,
        [](GObject* o, GAsyncResult* r, gpointer v) {
            if (JSCValue* d = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, nullptr))
                g_object_unref(d);
            auto* y = static_cast<Yanki*>(v);
            y->yolda = false;
            gonder(y);
        },
        y);
}

void geldi(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer v) {
    auto* y = static_cast<Yanki*>(v);
    JSCValue* d = webkit_javascript_result_get_js_value(r);
    if (!jsc_value_is_string(d)) return;
    gchar* metin = jsc_value_to_string(d);
    y->bekleyen.append("window.__yanki && window.__yanki(").append(metin).append(");");
    g_free(metin);
    gonder(y);
}

gboolean moduldenGeldi(WebKitWebView*, WebKitUserMessage* m, gpointer v) {
    GVariant* d = webkit_user_message_get_parameters(m);
    if (std::strcmp(webkit_user_message_get_name(m), "ileti") != 0 || !d ||
        !g_variant_is_of_type(d, G_VARIANT_TYPE_STRING))
        return FALSE;
    auto* y = static_cast<Yanki*>(v);
    y->bekleyen.append("window.__yanki && window.__yanki(").append(g_variant_get_string(d, nullptr)).append(");");
    gonder(y);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !gtk_init_check(&argc, &argv)) return 2;
    bool ileti = argc > 2 && std::strcmp(argv[2], "ileti") == 0;
    bool modul = argc > 2 && std::strcmp(argv[2], "modul") == 0;
    if (modul) {
        gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
        gchar* klasor = exe ? g_path_get_dirname(exe) : g_strdup(".");
        gchar* eklenti = g_build_filename(klasor, "sayfa-eklentisi", nullptr);
        webkit_web_context_set_web_extensions_directory(webkit_web_context_get_default(), eklenti);
        g_free(eklenti);
        g_free(klasor);
        g_free(exe);
    }
    bool yanki = ileti || (argc > 2 && std::strcmp(argv[2], "yanki") == 0);
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 1366, 820);
    GtkWidget* v = webkit_web_view_new();
    static Yanki y;
    if (modul) {
        y.wv = WEBKIT_WEB_VIEW(v);
        y.modul = true;
        g_signal_connect(v, "user-message-received", G_CALLBACK(moduldenGeldi), &y);
    } else if (yanki) {
        y.wv = WEBKIT_WEB_VIEW(v);
        auto* icerik = webkit_web_view_get_user_content_manager(y.wv);
        g_signal_connect(icerik, "script-message-received::yanki", G_CALLBACK(geldi), &y);
        webkit_user_content_manager_register_script_message_handler(icerik, "yanki");
        if (ileti) {
            WebKitUserScript* s = webkit_user_script_new(
                "window.webkit.messageHandlers.yanki.postMessage('{\"t\":\"ilk\"}');",
                WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(icerik, s);
            webkit_user_script_unref(s);
        }
    }
    gtk_container_add(GTK_CONTAINER(w), v);
    g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_window_maximize(GTK_WINDOW(w));
    gtk_widget_show_all(w);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(v), argv[1]);
    gtk_main();
    return 0;
}
