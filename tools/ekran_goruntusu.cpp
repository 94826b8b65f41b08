// Saves the X screen (or one window, by its id) as a PNG: the README pictures and the window
// tests' evidence are taken from the real window under Xvfb with it.
//   ekran_goruntusu OUT.png [WINDOW_ID]
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "kullanım: ekran_goruntusu ÇIKTI.png [PENCERE]\n");
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) return 1;
    GdkWindow* w = gdk_get_default_root_window();
    if (argc > 2) {
        w = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), std::strtoul(argv[2], nullptr, 0));
        if (!w) return 1;
    }
    int gen = gdk_window_get_width(w), yuk = gdk_window_get_height(w);
    GdkPixbuf* p = gdk_pixbuf_get_from_window(w, 0, 0, gen, yuk);
    if (!p) return 1;
    GError* h = nullptr;
    if (!gdk_pixbuf_save(p, argv[1], "png", &h, nullptr)) {
        std::fprintf(stderr, "%s\n", h->message);
        return 1;
    }
    return 0;
}
