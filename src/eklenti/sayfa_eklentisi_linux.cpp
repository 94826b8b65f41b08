// The page process's half of the window's channel, a module the engine loads into every page
// process of the window (from "sayfa-eklentisi" beside the program). Messages go both ways as
// the engine's user messages, so the window's own process never starts a script engine to read
// a page message or to send a script: that engine alone costs it about 6 MB.
//   page -> window: window.webkit.messageHandlers.quorvin.postMessage(text) in the top document
//                   sends "ileti" with the text;
//   window -> page: "calistir" with a script runs it in the current top document; the reply
//                   tells the window that it has run.
// Frames never get the channel. The document's key (the window's first script) still guards it.
#include <webkit2/webkit-web-extension.h>

#include <cstring>

namespace {

WebKitWebExtension* eklenti = nullptr;

// The engine's handlers have this shape, so the page's scripts need no second one. The sender sits
// on the prototype, where the window's key script wraps it; `window.webkit` cannot be replaced.
constexpr char kanalBetigi[] =
    "(function(f){if(window.webkit)return;var P={};"
    "Object.defineProperty(P,'postMessage',{value:function(m){if(typeof m==='string')f(m)},"
    "writable:true,configurable:true});"
    "var h=Object.create(P),mh={};Object.defineProperty(mh,'quorvin',{value:h,enumerable:true});"
    "var w={};Object.defineProperty(w,'messageHandlers',{value:mh,enumerable:true});"
    "Object.defineProperty(window,'webkit',{value:w})})";

// GVariant strings must be UTF-8; a text from a script always is, but nothing invalid may crash
// the page process.
GVariant* metinDegeri(const char* s) {
    if (g_utf8_validate(s, -1, nullptr)) return g_variant_new_string(s);
    return g_variant_new_take_string(g_utf8_make_valid(s, -1));
}

void gonder(const char* metin, gpointer sayfaNo) {
    WebKitWebPage* sayfa = webkit_web_extension_get_page(eklenti, GPOINTER_TO_SIZE(sayfaNo));
    if (!sayfa || !metin) return;
    webkit_web_page_send_message_to_view(sayfa, webkit_user_message_new("ileti", metinDegeri(metin)), nullptr, nullptr,
                                         nullptr);
}

// The page's top frame, kept from its last new document: the engine offers no other way to it.
constexpr char anaCerceve[] = "quorvin-ana-cerceve";

void belgeTemizlendi(WebKitScriptWorld* dunya, WebKitWebPage* sayfa, WebKitFrame* cerceve, gpointer) {
    if (!webkit_frame_is_main_frame(cerceve)) return;
    g_object_set_data_full(G_OBJECT(sayfa), anaCerceve, g_object_ref(cerceve), g_object_unref);
    JSCContext* c = webkit_frame_get_js_context_for_script_world(cerceve, dunya);
    JSCValue* f =
        jsc_value_new_function(c, "gonder", G_CALLBACK(gonder), GSIZE_TO_POINTER(webkit_web_page_get_id(sayfa)),
                               nullptr, G_TYPE_NONE, 1, G_TYPE_STRING);
    JSCValue* kur = jsc_context_evaluate(c, kanalBetigi, -1);
    if (kur && jsc_value_is_function(kur)) {
        JSCValue* r = jsc_value_function_call(kur, JSC_TYPE_VALUE, f, G_TYPE_NONE);
        if (r) g_object_unref(r);
    }
    jsc_context_clear_exception(c);
    if (kur) g_object_unref(kur);
    g_object_unref(f);
    g_object_unref(c);
}

gboolean pencereden(WebKitWebPage* sayfa, WebKitUserMessage* m, gpointer) {
    if (std::strcmp(webkit_user_message_get_name(m), "calistir") != 0) return FALSE;
    GVariant* p = webkit_user_message_get_parameters(m);
    auto* cerceve = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(sayfa), anaCerceve));
    // The current top document, as the engine's own evaluation takes it.
    JSCContext* c = cerceve ? webkit_frame_get_js_context(cerceve) : nullptr;
    if (c && p && g_variant_is_of_type(p, G_VARIANT_TYPE_STRING)) {
        gsize n = 0;
        const gchar* betik = g_variant_get_string(p, &n);
        if (JSCValue* r = jsc_context_evaluate(c, betik, static_cast<gssize>(n))) g_object_unref(r);
        // The scripts catch their own errors; one left over must not reach the next.
        jsc_context_clear_exception(c);
    }
    if (c) g_object_unref(c);
    webkit_user_message_send_reply(m, webkit_user_message_new("bitti", nullptr));
    return TRUE;
}

void sayfaYapildi(WebKitWebExtension*, WebKitWebPage* sayfa, gpointer) {
    g_signal_connect(sayfa, "user-message-received", G_CALLBACK(pencereden), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* e) {
    eklenti = e;
    g_signal_connect(e, "page-created", G_CALLBACK(sayfaYapildi), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(belgeTemizlendi), nullptr);
}
