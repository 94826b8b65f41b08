// The references of bench/pencere_acilis.sh: a bare GTK 3 + WebKitGTK program that shows one page
// in a maximised window and does nothing else; with "yanki", the same program also answers every
// message the page posts to the handler "yanki" with the message itself, over the channel the
// shell uses (a script message in, a script evaluation out, one evaluation in flight and what
// arrives meanwhile joined into the next one), as the native echo of the bridge's bursts. With
// "ileti", the echo and a script at every document's start that posts one message, as the shell's
// bridge does on every load: the bare engine with its message channel in use, for memory.
//   yalin_webkit URL [yanki|ileti]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

struct Yanki {
    WebKitWebView* wv = nullptr;
    std::string bekleyen;
    bool yolda = false;
};

void gonder(Yanki* y) {
    if (y->yolda || y->bekleyen.empty()) return;
    std::string hepsi;
    hepsi.swap(y->bekleyen);
    y->yolda = true;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !gtk_init_check(&argc, &argv)) return 2;
    bool ileti = argc > 2 && std::strcmp(argv[2], "ileti") == 0;
    bool yanki = ileti || (argc > 2 && std::strcmp(argv[2], "yanki") == 0);
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 1366, 820);
    GtkWidget* v = webkit_web_view_new();
    static Yanki y;
    if (yanki) {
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
