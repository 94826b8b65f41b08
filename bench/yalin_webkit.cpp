// The reference of bench/pencere_acilis.sh: a bare GTK 3 + WebKitGTK program that shows one page
// in a maximised window and does nothing else.
//   yalin_webkit URL
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    if (argc < 2 || !gtk_init_check(&argc, &argv)) return 2;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 1366, 820);
    GtkWidget* v = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(w), v);
    g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_window_maximize(GTK_WINDOW(w));
    gtk_widget_show_all(w);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(v), argv[1]);
    gtk_main();
    return 0;
}
