/*
 * Shows the tray icon on Linux by exporting two objects on the session bus, one for the icon and
 * one for its menu, and telling the StatusNotifier watcher about them. The host then reads
 * properties and calls methods, which the callbacks answer from one shared Ic record. Clicks are
 * not acted on inside the callback: they are queued for the next turn of the main loop and reach
 * the window through a weak pointer. Setup checks for a host first, exports the objects next and
 * registers last; the destructor withdraws the objects.
 */
#include "window/tepsi_linux.hpp"

#include <gio/gio.h>

#include <set>

#include "window/masaustu_linux.hpp"

namespace {

constexpr const char* sniYolu = "/StatusNotifierItem";
constexpr const char* menuYolu = "/MenuBar";

// GDBus checks calls and property reads against this text, so the types built in sniOzellik must
// match the ones declared here.
constexpr const char* sniXml = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)xml";

// A method declared here needs its own branch in menuCagri, and the reply there must have exactly
// the declared out types.
constexpr const char* menuXml = R"xml(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="a(ia{sv})" name="properties" direction="out"/></method>
  <method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/></method>
  <method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/><arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ia{sv})" name="removedProps"/></signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
 </interface>
</node>)xml";

// Separators have no identifier of their own; on the bus they are numbered from here.
constexpr int ayracTabani = 1000;

// Lets a unique_ptr drop its reference to the parsed text. It is not called for a null pointer, so
// a failed parse needs no special case.
struct BilgiSil {
    void operator()(GDBusNodeInfo* b) const { g_dbus_node_info_unref(b); }
};
using DugumBilgisi = std::unique_ptr<GDBusNodeInfo, BilgiSil>;

GDBusNodeInfo* dugum(const char* xml) {
    // Parsed once; the texts are fixed, so a failure would be a fault of this file.
    return g_dbus_node_info_new_for_xml(xml, nullptr);
}

// Builds one menu node as (identifier, properties, children). The result is a floating reference:
// a container it is put into takes it over, and any other user must sink it first.
GVariant* menuOgesi(int kimlik, const std::string& etiket) {
    GVariantBuilder ozellik;
    g_variant_builder_init(&ozellik, G_VARIANT_TYPE("a{sv}"));
    if (kimlik >= ayracTabani) {
        g_variant_builder_add(&ozellik, "{sv}", "type", g_variant_new_string("separator"));
    } else {
        g_variant_builder_add(&ozellik, "{sv}", "label", g_variant_new_string(etiket.c_str()));
        g_variant_builder_add(&ozellik, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&ozellik, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    GVariantBuilder cocuk;
    // The builder gets its type up front because it stays empty, and an empty array cannot have
    // its type inferred.
    g_variant_builder_init(&cocuk, G_VARIANT_TYPE("av"));
    return g_variant_new("(ia{sv}av)", kimlik, &ozellik, &cocuk);
}

}  // namespace

// The state behind both bus objects. GDBus holds its plain address as user data, so it must stay
// in place until both registrations are removed.
struct SniTepsi::Ic {
    std::string kimlik;
    std::vector<TepsiOgesi> menu;
    std::string metin;
    // Weak, so the tray does not keep its window alive; a click after the window has gone finds
    // nothing.
    std::weak_ptr<TepsiSahibi> sahip;
    // Borrowed from oturumYolu, which keeps it for the life of the process; it is not released
    // here.
    GDBusConnection* yol = nullptr;
    // Registration numbers; 0 means that the object is not on the bus.
    guint sniKaydi = 0;
    guint menuKaydi = 0;

    // The bus identifier of the item at `sira`: the item's own, or one past the separator base.
    int busKimligi(size_t sira) const {
        // In the menu of tepsiMenusu the separator is at index 2 and gets 1002, while the other
        // items keep 1, 3 and 2. Menu identifiers must therefore stay below 1000, or they would be
        // taken for separators.
        return menu[sira].kimlik == 0 ? ayracTabani + static_cast<int>(sira) : menu[sira].kimlik;
    }
    // Searches by bus identifier; an unknown one gives an empty label.
    std::string etiket(int k) const {
        for (size_t i = 0; i < menu.size(); ++i)
            if (busKimligi(i) == k) return menu[i].metin;
        return {};
    }

    // The whole menu as one tree: node 0 is the root, and the items are its direct children in
    // menu order.
    GVariant* yerlesim() const {
        GVariantBuilder cocuklar;
        g_variant_builder_init(&cocuklar, G_VARIANT_TYPE("av"));
        for (size_t i = 0; i < menu.size(); ++i)
            g_variant_builder_add(&cocuklar, "v", menuOgesi(busKimligi(i), menu[i].metin));
        GVariantBuilder kok;
        g_variant_builder_init(&kok, G_VARIANT_TYPE("a{sv}"));
        // Tells the host that the root has children to show.
        g_variant_builder_add(&kok, "{sv}", "children-display", g_variant_new_string("submenu"));
        // Passing the builders by address ends them, so neither can be used again.
        return g_variant_new("(ia{sv}av)", 0, &kok, &cocuklar);
    }

    void secildi(int k) {
        // The root (0), negative numbers and separators are not choices.
        if (k <= 0 || k >= ayracTabani) return;
        // Captures a copy of the weak pointer and not this record, since the record may be gone
        // when the queued action runs.
        masaustuIc::sonraCalistir([z = sahip, k] {
            if (auto s = z.lock()) tepsiSecildi(*s, k);
        });
    }
};

namespace {

// Answers from the current state at each read, so a changed tip needs no more than a new ic->metin
// and a signal. The returned value is floating and GDBus takes it over.
GVariant* sniOzellik(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* ad, GError**,
                     gpointer v) {
    auto* ic = static_cast<SniTepsi::Ic*>(v);
    std::string_view a = ad;
    if (a == "Category") return g_variant_new_string("ApplicationStatus");
    if (a == "Id") return g_variant_new_string(ic->kimlik.c_str());
    if (a == "Title") return g_variant_new_string(ic->metin.c_str());
    if (a == "Status") return g_variant_new_string("Active");
    if (a == "WindowId") return g_variant_new_int32(0);
    if (a == "IconName") return g_variant_new_string("applications-office");
    if (a == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (a == "Menu") return g_variant_new_object_path(menuYolu);
    if (a == "ToolTip") {
        // The tip has no picture: the icon name and the pixmap list are empty, and the text goes
        // in the title part.
        GVariantBuilder resim;
        g_variant_builder_init(&resim, G_VARIANT_TYPE("a(iiay)"));
        return g_variant_new("(sa(iiay)ss)", "", &resim, ic->metin.c_str(), "");
    }
    return nullptr;
}

void sniCagri(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* yontem, GVariant*,
              GDBusMethodInvocation* c, gpointer v) {
    auto* ic = static_cast<SniTepsi::Ic*>(v);
    std::string_view y = yontem;
    // Each method of the interface gets the same empty reply, ContextMenu and Scroll included. The
    // reply uses up the invocation, so it must not be answered again.
    g_dbus_method_invocation_return_value(c, nullptr);
    // A left click (or a middle click) brings the window back; the menu is the host's to show.
    if (y == "Activate" || y == "SecondaryActivate")
        masaustuIc::sonraCalistir([z = ic->sahip] {
            if (auto s = z.lock()) s->one();
        });
}

// Fixed values that do not depend on the window, so the user data is not read.
GVariant* menuOzellik(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* ad, GError**, gpointer) {
    std::string_view a = ad;
    if (a == "Version") return g_variant_new_uint32(3);
    if (a == "TextDirection") return g_variant_new_string("ltr");
    if (a == "Status") return g_variant_new_string("normal");
    if (a == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
}

// Each branch must answer the invocation exactly once, or the host waits until its call times out.
// The branches that act on a click reply first.
void menuCagri(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* yontem, GVariant* p,
               GDBusMethodInvocation* c, gpointer v) {
    auto* ic = static_cast<SniTepsi::Ic*>(v);
    std::string_view y = yontem;
    if (y == "GetLayout") {
        gint32 ust = 0;
        g_variant_get_child(p, 0, "i", &ust);
        // Parent 0 asks for the whole menu; another number gets that single node, which has no
        // children.
        GVariant* kok = ust == 0 ? ic->yerlesim() : menuOgesi(ust, ic->etiket(ust));
        // The revision stays 1 because the menu does not change after setup.
        g_dbus_method_invocation_return_value(c, g_variant_new("(u@(ia{sv}av))", 1u, kok));
    } else if (y == "GetGroupProperties") {
        GVariantIter* kimlikler = nullptr;
        g_variant_get_child(p, 0, "ai", &kimlikler);
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 k;
        while (g_variant_iter_next(kimlikler, "i", &k)) {
            GVariant* oge = menuOgesi(k, ic->etiket(k));
            // Nothing takes over this node, so its floating reference is sunk to make the release
            // below free it.
            g_variant_ref_sink(oge);
            // Child 1 of the node is its property map; the identifier is child 0 and the children
            // are child 2.
            GVariant* ozellik = g_variant_get_child_value(oge, 1);
            g_variant_builder_add(&b, "(i@a{sv})", k, ozellik);
            g_variant_unref(ozellik);
            g_variant_unref(oge);
        }
        g_variant_iter_free(kimlikler);
        g_dbus_method_invocation_return_value(c, g_variant_new("(a(ia{sv}))", &b));
    } else if (y == "GetProperty") {
        gint32 k = 0;
        const gchar* ad = nullptr;
        g_variant_get(p, "(i&s)", &k, &ad);
        std::string_view a = ad;
        GVariant* deger = a == "label" ? g_variant_new_string(ic->etiket(k).c_str()) : g_variant_new_string("");
        g_dbus_method_invocation_return_value(c, g_variant_new("(v)", deger));
    } else if (y == "Event") {
        gint32 k = 0;
        const gchar* olay = nullptr;
        g_variant_get_child(p, 0, "i", &k);
        g_variant_get_child(p, 1, "&s", &olay);
        g_dbus_method_invocation_return_value(c, nullptr);
        // Other events, such as hovering, are answered but have no effect.
        if (std::string_view(olay) == "clicked") ic->secildi(k);
    } else if (y == "EventGroup") {
        GVariantIter* olaylar = nullptr;
        g_variant_get_child(p, 0, "a(isvu)", &olaylar);
        gint32 k;
        const gchar* olay;
        GVariant* veri;
        guint32 zaman;
        std::vector<int> secilen;
        // This iterator hands over a new reference to veri in each turn, which has to be released
        // by hand; olay is borrowed from the message.
        while (g_variant_iter_next(olaylar, "(i&svu)", &k, &olay, &veri, &zaman)) {
            if (std::string_view(olay) == "clicked") secilen.push_back(k);
            g_variant_unref(veri);
        }
        g_variant_iter_free(olaylar);
        // The empty list reports no identifier as failed.
        GVariantBuilder hatalar;
        g_variant_builder_init(&hatalar, G_VARIANT_TYPE("ai"));
        g_dbus_method_invocation_return_value(c, g_variant_new("(ai)", &hatalar));
        // Queued after the reply, in the order of the events.
        for (int s : secilen) ic->secildi(s);
    } else if (y == "AboutToShow") {
        // The host need not fetch the layout again before showing the menu, since it is fixed.
        g_dbus_method_invocation_return_value(c, g_variant_new("(b)", FALSE));
    } else if (y == "AboutToShowGroup") {
        GVariantBuilder a, b;
        g_variant_builder_init(&a, G_VARIANT_TYPE("ai"));
        g_variant_builder_init(&b, G_VARIANT_TYPE("ai"));
        g_dbus_method_invocation_return_value(c, g_variant_new("(aiai)", &a, &b));
    } else {
        g_dbus_method_invocation_return_dbus_error(c, "org.freedesktop.DBus.Error.UnknownMethod", yontem);
    }
}

// Whether a tray host is there to show the icon: the watcher must answer and say so.
bool tepsiSahibiVar(GDBusConnection* yol) {
    GError* h = nullptr;
    // Asking does not start a watcher that is not running. The call blocks for at most two
    // seconds; no watcher, no reply in time or a reply of another type all come back as an error.
    GVariant* s = g_dbus_connection_call_sync(
        yol, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &h);
    if (h) {
        g_error_free(h);
        return false;
    }
    GVariant* deger = nullptr;
    g_variant_get(s, "(v)", &deger);
    // The type inside the variant is the watcher's choice, so it is checked before it is read as a
    // boolean.
    bool var = g_variant_is_of_type(deger, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(deger);
    g_variant_unref(deger);
    g_variant_unref(s);
    return var;
}

}  // namespace

// Gives null when there is no session bus, no host, or when a registration fails. It makes two
// blocking calls of up to two seconds each.
std::unique_ptr<SniTepsi> SniTepsi::kur(const std::string& kimlik, const std::string& ipucu,
                                        std::vector<TepsiOgesi> menu, std::weak_ptr<TepsiSahibi> sahip) {
    GDBusConnection* yol = masaustuIc::oturumYolu();
    if (!yol || !tepsiSahibiVar(yol)) return nullptr;
    // Shared by later trays in the process. Each text declares a single interface, hence
    // interfaces[0] below.
    static DugumBilgisi sni(dugum(sniXml));
    static DugumBilgisi menuBilgi(dugum(menuXml));
    if (!sni || !menuBilgi) return nullptr;

    auto ic = std::make_unique<Ic>();
    ic->kimlik = kimlik;
    ic->menu = std::move(menu);
    ic->metin = ipucu;
    ic->sahip = std::move(sahip);
    ic->yol = yol;
    // There is no setter in either table because both texts declare their properties as read only.
    static const GDBusInterfaceVTable sniTablo = {sniCagri, sniOzellik, nullptr, {}};
    static const GDBusInterfaceVTable menuTablo = {menuCagri, menuOzellik, nullptr, {}};
    // The record is on the heap, so this address stays valid when its unique_ptr is moved into the
    // tray object below.
    ic->sniKaydi =
        g_dbus_connection_register_object(yol, sniYolu, sni->interfaces[0], &sniTablo, ic.get(), nullptr, nullptr);
    ic->menuKaydi = g_dbus_connection_register_object(yol, menuYolu, menuBilgi->interfaces[0], &menuTablo, ic.get(),
                                                      nullptr, nullptr);
    // Wrapped before the checks so that each failure return below runs the destructor, which takes
    // back whatever was registered.
    std::unique_ptr<SniTepsi> t(new SniTepsi(std::move(ic)));
    if (!t->ic_->sniKaydi || !t->ic_->menuKaydi) return nullptr;

    GError* h = nullptr;
    // Comes after both objects are on the bus, because the host may read them as soon as it hears
    // of the item. Only the connection's name is sent; the host looks for the item at the standard
    // path in sniYolu.
    GVariant* s = g_dbus_connection_call_sync(yol, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                              "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                                              g_variant_new("(s)", g_dbus_connection_get_unique_name(yol)), nullptr,
                                              G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &h);
    if (h) {
        g_error_free(h);
        return nullptr;
    }
    g_variant_unref(s);
    return t;
}

SniTepsi::SniTepsi(std::unique_ptr<Ic> ic) : ic_(std::move(ic)) {}

SniTepsi::~SniTepsi() {
    // Leaving the bus objects makes the host drop the icon.
    if (ic_->sniKaydi) g_dbus_connection_unregister_object(ic_->yol, ic_->sniKaydi);
    // Both must go before ic_ is freed, as the callbacks hold its address.
    if (ic_->menuKaydi) g_dbus_connection_unregister_object(ic_->yol, ic_->menuKaydi);
}

void SniTepsi::ipucu(const std::string& metin) {
    // An unchanged text sends no signals, which spares the host a needless read.
    if (metin == ic_->metin) return;
    ic_->metin = metin;
    // Title and ToolTip both show this text, so both are announced. The signals carry no value;
    // the host reads the properties again.
    for (const char* s : {"NewTitle", "NewToolTip"})
        g_dbus_connection_emit_signal(ic_->yol, nullptr, sniYolu, "org.kde.StatusNotifierItem", s, nullptr, nullptr);
}
