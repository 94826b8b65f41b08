#include "window/masaustu_linux.hpp"

#include <gio/gio.h>

#include <set>

// ---- bus helpers

GDBusConnection* masaustuIc::oturumYolu() {
    // The shared session connection lives for the process; none when there is no session bus.
    static GDBusConnection* b = [] {
        GError* h = nullptr;
        GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &h);
        if (h) g_error_free(h);
        return c;
    }();
    return b;
}

// Runs an action on the next turn of the main loop, after the current D-Bus call has been
// answered (the exit item ends the window, which takes this object with it).
void masaustuIc::sonraCalistir(std::function<void()> is) {
    if (!is) return;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer v) -> gboolean {
            (*static_cast<std::function<void()>*>(v))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(is)), [](gpointer v) { delete static_cast<std::function<void()>*>(v); });
}

struct BildirimIzleyici::Ic {
    std::function<void()> tiklandi;
    std::set<guint32> kimlikler;  // notifications shown by this window
    GDBusConnection* yol = nullptr;
    guint abone = 0;
};

BildirimIzleyici::BildirimIzleyici(std::function<void()> tiklandi) : ic_(std::make_shared<Ic>()) {
    ic_->tiklandi = std::move(tiklandi);
    ic_->yol = masaustuIc::oturumYolu();
    if (!ic_->yol) return;
    ic_->abone = g_dbus_connection_signal_subscribe(
        ic_->yol, nullptr, "org.freedesktop.Notifications", "ActionInvoked", "/org/freedesktop/Notifications", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer v) {
            auto* ic = static_cast<Ic*>(v);
            guint32 k = 0;
            const gchar* eylem = nullptr;
            if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(us)"))) return;
            g_variant_get(p, "(u&s)", &k, &eylem);
            if (ic->kimlikler.contains(k) && std::string_view(eylem) == "default")
                masaustuIc::sonraCalistir(ic->tiklandi);
        },
        ic_.get(), nullptr);
}

BildirimIzleyici::~BildirimIzleyici() {
    if (ic_->abone) g_dbus_connection_signal_unsubscribe(ic_->yol, ic_->abone);
}

void BildirimIzleyici::goster(const std::string& uygulama, const std::string& baslik, const std::string& metin) {
    if (!ic_->yol) return;
    const gchar* eylemler[] = {"default", "Aç", nullptr};
    GVariantBuilder ipuclari;
    g_variant_builder_init(&ipuclari, G_VARIANT_TYPE("a{sv}"));
    // The reply carries the notification's id; it may come after this watch has gone.
    auto* zayif = new std::weak_ptr<Ic>(ic_);
    g_dbus_connection_call(
        ic_->yol, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susss^as@a{sv}i)", uygulama.c_str(), 0u, "", baslik.c_str(),
                      metin.empty() ? " " : metin.c_str(), eylemler, g_variant_builder_end(&ipuclari), -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* kaynak, GAsyncResult* r, gpointer v) {
            std::unique_ptr<std::weak_ptr<Ic>> z(static_cast<std::weak_ptr<Ic>*>(v));
            GError* h = nullptr;
            GVariant* s = g_dbus_connection_call_finish(G_DBUS_CONNECTION(kaynak), r, &h);
            if (h) {
                g_error_free(h);
                return;
            }
            guint32 k = 0;
            g_variant_get(s, "(u)", &k);
            g_variant_unref(s);
            if (auto ic = z->lock()) ic->kimlikler.insert(k);
        },
        zayif);
}
