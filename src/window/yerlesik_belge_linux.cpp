// What keeps the till on the application: the key of the window's current top document, given
// to that document only and carried by every message, and the navigation guard (the main frame's
// documents, links for the system, drops from outside).
#include <string>
#include <string_view>

#include "core/dosya.hpp"
#include "core/ozet.hpp"
#include "window/yerlesik_linux_ic.hpp"

namespace yerlesikLinuxIc {

namespace {

// A document's key as text: one character of 64 per random byte (6 of its bits), so 18 bytes give
// 108 bits. Not an encoding of the bytes: nothing decodes it.
std::string anahtarMetni(std::string_view b) {
    static constexpr char harf[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string o;
    for (unsigned char c : b) o.push_back(harf[c & 63]);
    return o;
}

// Hands the current key to the view's top document, which keeps it only if its own origin is
// the window's.
void anahtarVer(YerlesikPencere* p) {
    if (!p->wv || p->anahtar.empty()) return;
    std::string ver = "window.__quorvinBelge&&window.__quorvinBelge(" + nlohmann::json(p->anahtar).dump() + ",true," +
                      nlohmann::json(p->ayar.Adres).dump() + ")";
    sayfadaCalistir(p->wv, ver, nullptr, nullptr);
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

}  // namespace

void sayfadaCalistir(WebKitWebView* wv, const std::string& betik, GAsyncReadyCallback bitti, gpointer veri) {
    // A message's text must be UTF-8; the scripts are made of JSON texts, which always are.
    GVariant* d = g_utf8_validate(betik.data(), static_cast<gssize>(betik.size()), nullptr)
                      ? g_variant_new_string(betik.c_str())
                      : g_variant_new_take_string(g_utf8_make_valid(betik.data(), static_cast<gssize>(betik.size())));
    webkit_web_view_send_message_to_page(wv, webkit_user_message_new("calistir", d), nullptr, bitti, veri);
}

// Beside the executable itself (links resolved), as it is built and packaged: a program folder
// set apart (QUORVIN_PROGRAM) holds the application and the updates, not the engine's parts.
std::string sayfaEklentisiKlasoru() {
    static const std::string k = [] {
        auto p = calisanProgram();
        if (!p) return std::string("sayfa-eklentisi");
        auto c = baglantiCoz(*p);
        return yolBirlestir(ustKlasor(c ? *c : *p), "sayfa-eklentisi");
    }();
    return k;
}

gboolean sayfaIletisiGeldi(WebKitWebView*, WebKitUserMessage* m, gpointer v) {
    if (std::string_view(webkit_user_message_get_name(m)) != "ileti") return FALSE;
    auto* p = kayit(v);
    GVariant* d = webkit_user_message_get_parameters(m);
    if (!p->wv || !d || !g_variant_is_of_type(d, G_VARIANT_TYPE_STRING)) return TRUE;
    gsize n = 0;
    const gchar* ham = g_variant_get_string(d, &n);
    std::string metin(ham, n);
    // The document's start script asks once it has run: the key given at the commit can reach
    // the document before that script, and would be lost.
    if (metin.empty()) {
        anahtarVer(p);
        return TRUE;
    }
    if (p->anahtar.empty() || !metin.starts_with(p->anahtar)) return TRUE;
    metin.erase(0, p->anahtar.size());
    // The view's address is the document that posted: only its current top document has the key.
    const gchar* adres = webkit_web_view_get_uri(p->wv);
    p->iletiGeldi(metin, adres ? adres : "");
    return TRUE;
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

// The top-document part of the bridge. Every message carries the document's key, which the
// window hands over after the commit (belgeIslendi); until then messages wait in order. The
// sender is wrapped on the channel's prototype (the page module's object), where the page's
// scripts find the engine's handlers too. __quorvinBelge(k) tells whether k is this
// document's key (the window's scripts run only then); __quorvinBelge(k, true, adres) sets it.
// The view's address at a commit can be that of a newer navigation already under way, so the
// document itself takes the key only when its own origin, read before any page script ran, is
// the window's. An empty message asks for the key again (see sayfaIletisiGeldi).
const char* const anahtarBetigi =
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

}  // namespace yerlesikLinuxIc
