// The embedded window end to end: the real Win32 window, the real COM layer and window
// procedure, with the stand-in WebView2 loader (tests/fixtures/webview2_vekil_windows.cpp)
// answering the runtime's calls and playing its events. The window runs on the test's main
// thread, as in the program; a helper thread plays the user and reads the window back.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "core/urun.hpp"
#include "core/winapi_windows.hpp"
#include "ortak/ortam_korumasi.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "ortak/yardimci.hpp"
#include "window/motor_surucusu.hpp"
#include "window/pencere.hpp"
#include "window/tarayici.hpp"
#include "window/yerlesik.hpp"

namespace {

using namespace std::chrono_literals;

// ---- the stand-in loader's controls
struct Vekil {
    // Stays null when the DLL or this export cannot be found. SetUp and hazirla test this one
    // pointer before they call anything through the struct.
    void (*kip)(const char*) = nullptr;
    // Copies the log into the buffer and returns a length. vekilKaydi first calls it with a null
    // buffer and size 0, just to learn how much room to allocate.
    int (*kayit)(char*, int) = nullptr;
    void (*sifirla)() = nullptr;
    // Plays one runtime event: its name, then two arguments whose meaning depends on the event.
    // Numbers travel as text, so "tus", "0", "122" is F11 going down (VK_F11 is 122) and "1" in
    // the same place is its release. The tests that check the result expect 1.
    int (*olay)(const char*, const char*, const char*) = nullptr;
};

// Tests assign this same folder to programKlasoru, so the window and the test load one DLL from
// one path. The process then holds a single module, and the log read here is the one that the
// window's calls wrote.
std::string vekilKlasoru() { return yolBirlestir(testKlasoru(), "webview2_vekil"); }

// Loads the DLL on first use. Both the main thread and the helper threads call this, and
// initialising a function-local static is thread-safe. The module handle is not freed, so the
// pointers stay valid until the process ends.
const Vekil& vekil() {
    static Vekil v = [] {
        Vekil v;
        // Holds the converted path for as long as LoadLibraryW reads it through the pointer.
        auto g = w(yolBirlestir(vekilKlasoru(), "WebView2Loader.dll"));
        // The same module that the window loads from the program folder.
        HMODULE m = LoadLibraryW(reinterpret_cast<LPCWSTR>(g.ptr()));
        if (!m) return v;
        v.kip = reinterpret_cast<void (*)(const char*)>(GetProcAddress(m, "vekilKip"));
        v.kayit = reinterpret_cast<int (*)(char*, int)>(GetProcAddress(m, "vekilKayit"));
        v.sifirla = reinterpret_cast<void (*)()>(GetProcAddress(m, "vekilSifirla"));
        v.olay = reinterpret_cast<int (*)(const char*, const char*, const char*)>(GetProcAddress(m, "vekilOlay"));
        return v;
    }();
    return v;
}

std::vector<std::string> vekilKaydi() {
    int n = vekil().kayit(nullptr, 0);
    // The extra byte is room for a terminator; the resize below cuts it off again so that it does
    // not end up in the last line.
    std::string s(n + 1, '\0');
    vekil().kayit(s.data(), n + 1);
    s.resize(n);
    auto satirlar = bol(s, '\n');
    // A log that ends in a newline can split into one empty piece too many. Dropping it keeps
    // size() equal to the number of logged calls, so "a\nb\n" counts as 2.
    if (!satirlar.empty() && satirlar.back().empty()) satirlar.pop_back();
    return satirlar;
}
// Index of the first line that starts with `on` (at or after `bas`), -1 when none.
int satirBul(const std::vector<std::string>& k, std::string_view on, int bas = 0) {
    // Lines are matched by prefix, so a caller can leave out the arguments. A name that begins
    // another name needs more text: "tarayici.Navigate" also matches "tarayici.NavigateToString",
    // while "tarayici.Navigate " with the space does not.
    for (int i = bas; i < static_cast<int>(k.size()); ++i)
        if (basliyor(k[i], on)) return i;
    return -1;
}
int satirSay(const std::vector<std::string>& k, std::string_view on) {
    int n = 0;
    for (const auto& s : k) n += basliyor(s, on);
    return n;
}

// Guards the helper thread against a window that never comes: no assertion waits for ever.
bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = 10s) {
    // The limit uses the steady clock, so a change of the system time cannot shorten or stretch a
    // wait.
    auto son = std::chrono::steady_clock::now() + sure;
    // The condition is tested before the clock, both at the start and after each sleep. One that
    // already holds returns at once, and one that came true during the last sleep still counts as
    // met. On a timeout the result is false and the caller decides what that means.
    while (!kosul()) {
        if (std::chrono::steady_clock::now() > son) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}
// Counts from the start of the log, not from this call. To wait for a second occurrence, pass 2:
// with one old "olay.basla bitti" in the log, a wait for 1 returns immediately.
bool satirBekle(std::string_view on, int adet = 1) {
    return bekle([&] { return satirSay(vekilKaydi(), on) >= adet; });
}

// This process's window only: other test processes on the same Wine server may have one with
// the same title open at the same moment.
HWND pencereBul(const std::string& baslik) {
    auto b = w(baslik);
    // Passing the previous match as the second argument continues the search behind it, so windows
    // of other processes with the same class and title are stepped over until one of ours turns up
    // or the list ends.
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"QuorvinUygulama", reinterpret_cast<LPCWSTR>(b.ptr())));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == GetCurrentProcessId()) return h;
    }
    return nullptr;
}
RECT monitorAlani(HWND h) {
    MONITORINFO m{};
    // GetMonitorInfoW needs the size filled in beforehand and fails without it.
    m.cbSize = sizeof m;
    GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &m);
    // rcMonitor is the full monitor; rcWork would leave out the taskbar, and a full-screen window
    // has to cover that too.
    return m.rcMonitor;
}
RECT pencereAlani(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}
bool ayniAlan(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
LONG_PTR stil(HWND h) { return GetWindowLongPtrW(h, GWL_STYLE); }
// The system adds bits of its own (WS_CLIPSIBLINGS for top-level windows); the shell's are these.
bool tamEkranMi(HWND h) {
    auto s = stil(h);
    // WS_CAPTION consists of two bits (WS_BORDER and WS_DLGFRAME), so this demands that both are
    // off. Size is not looked at: callers compare the rectangles separately.
    return (s & WS_POPUP) && (s & WS_VISIBLE) && !(s & WS_CAPTION) && !(s & WS_THICKFRAME);
}
// WS_OVERLAPPEDWINDOW is a group of bits, hence the comparison after masking: a plain non-zero
// test would pass with one of them set. Whether the window is maximised plays no part here, so
// tests pair this with IsZoomed.
bool cerceveliMi(HWND h) { return (stil(h) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW && !(stil(h) & WS_POPUP); }

// ---- tray calls, recorded by a hook on the system's Shell_NotifyIconW
struct TepsiCagrisi {
    // The operation the program asked for. In the order the tray tests expect them: 0 adds the
    // icon, 4 sets the version, 1 changes tip or balloon, 2 removes the icon.
    DWORD mesaj;
    // A copy by value, because the caller's structure need not outlive the call.
    winapi::notifyIconData veri;
};
// Guards the list below: the recorder runs on whichever thread makes the tray call, while the
// helper thread polls the list.
std::mutex tepsiKilit;
// Lives outside the fixture because the recorder is a plain function without an object. It
// therefore outlives a single test, and SetUp empties it.
std::vector<TepsiCagrisi> tepsiCagrilari;

// The patched system function jumps here with its caller's registers and stack unchanged, so the
// parameters and the calling convention must match Shell_NotifyIconW exactly. TRUE tells the
// program that the call succeeded.
BOOL WINAPI tepsiKaydet(DWORD mesaj, winapi::notifyIconData* d) {
    std::lock_guard k(tepsiKilit);
    tepsiCagrilari.push_back({mesaj, *d});
    return TRUE;
}
// Replaces the start of the function with a jump to the recorder, so that no icon reaches the
// desktop and every call is seen as the program made it.
bool tepsiKancasi() {
    // Patches once per process and remembers the result, failure included. The patch is not
    // undone, so tests that run later in the same process are recorded as well.
    static bool kuruldu = [] {
        auto* hedef = reinterpret_cast<uint8_t*>(winapi::Shell_NotifyIconW.adres());
        if (!hedef) return false;
        DWORD eski;
        // Code pages are normally not writable. Twelve bytes are opened: 2 for the mov opcode, 8
        // for the address and 2 for the jump.
        if (!VirtualProtect(hedef, 12, PAGE_EXECUTE_READWRITE, &eski)) return false;
        // A full 64-bit address works however far apart the two modules are loaded; a relative
        // jump reaches about 2 GB. In the x64 calling convention rax carries no argument, so
        // overwriting it loses nothing the recorder needs.
        auto adres = reinterpret_cast<uint64_t>(&tepsiKaydet);
        hedef[0] = 0x48;  // mov rax, imm64
        hedef[1] = 0xB8;
        std::memcpy(hedef + 2, &adres, 8);
        hedef[10] = 0xFF;  // jmp rax
        hedef[11] = 0xE0;
        // Puts the old protection back. VirtualProtect insists on somewhere to store the previous
        // value, so eski serves for both.
        VirtualProtect(hedef, 12, eski, &eski);
        // Makes sure the processor does not go on running instructions it fetched before the
        // patch.
        FlushInstructionCache(GetCurrentProcess(), hedef, 12);
        return true;
    }();
    return kuruldu;
}
// Returns a copy, so that the caller can look through it while the window thread goes on adding
// calls.
std::vector<TepsiCagrisi> tepsiKaydi() {
    std::lock_guard k(tepsiKilit);
    return tepsiCagrilari;
}
// wchar_t is 16 bits wide on Windows, so the cast changes the type and not the text. The string
// must be null-terminated.
std::string metin(const wchar_t* s) { return utf8(std::u16string(reinterpret_cast<const char16_t*>(s))); }

class YerlesikPencereTest : public ::testing::Test {
protected:
    OrtamKorumasi koruma{"QUORVIN_VERI", "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "QUORVIN_TARAYICI"};
    GeciciKlasor veri;
    // urunKodu is a global that many tests overwrite before opening a window; TearDown puts this
    // value back for the next test.
    const char* eskiUrun = urunKodu;
    // Guards the four records below, which the bridge callbacks write. The helper thread reads
    // events through giden() while the window runs; the tests read the others directly once the
    // window has returned and the helper is joined.
    std::mutex kilit;
    std::vector<std::string> iletiler;     // web messages that reached the bridge: "text source"
    std::vector<nlohmann::json> gidenler;  // events sent to the page
    // Counts windows that ended after being ready. It adds up over a test: 2 after two windows in
    // a row, 0 after set-ups that failed.
    int bitti = 0;
    int belgeler = 0;  // top-level documents reported to the bridge

    void SetUp() override {
        ASSERT_TRUE(vekil().kip) << "stand-in loader missing in " << vekilKlasoru();
        // Set before the folders are prepared, so that the log, the WebView2 data and the marker
        // files land in this test's own temporary folder.
        ortamAyarla("QUORVIN_VERI", veri.yol());
        ASSERT_FALSE(klasorleriHazirla());
        programKlasoru = vekilKlasoru();
        // Waits and counts cover the whole log, so it must not hold lines from an earlier test.
        vekil().sifirla();
        {
            std::lock_guard k(tepsiKilit);
            tepsiCagrilari.clear();
        }
        // The callbacks capture this fixture, so the connection must not outlive it; TearDown
        // replaces it with an empty one.
        sayfaBaglantisiKur({
            .betik = [] { return std::string("/*kopru*/"); },
            .ileti =
                [this](const std::string& i, const std::string& k, const PencereAyar&, std::function<void()>,
                       std::function<void()>) {
                    std::lock_guard l(kilit);
                    iletiler.push_back(i + " " + k);
                },
            .belgeDegisti =
                [this] {
                    std::lock_guard l(kilit);
                    ++belgeler;
                },
            .bitti =
                [this] {
                    std::lock_guard l(kilit);
                    ++bitti;
                },
            .gonder =
                [this](const nlohmann::json& j) {
                    std::lock_guard l(kilit);
                    gidenler.push_back(j);
                },
        });
    }
    void TearDown() override {
        // Drops the callbacks that point into this object before it is destroyed.
        sayfaBaglantisiKur({});
        urunKodu = eskiUrun;
    }
    std::vector<nlohmann::json> giden() {
        std::lock_guard l(kilit);
        return gidenler;
    }

    PencereAyar ayar(std::string baslik, std::string profil = "uygulama") {
        PencereAyar a;
        a.Adres = "http://127.0.0.1:9/giris";
        a.Profil = std::move(profil);
        a.Baslik = std::move(baslik);
        return a;
    }

    // Runs the window on this thread and `kullanici` beside it; the helper's last act is always
    // pencereKapat, so that a failed check cannot leave the loop running.
    HataVar calistir(const PencereAyar& a, const std::function<void()>& kullanici,
                     YerlesikAyari ic = yerlesikAyariVarsayilan()) {
        // Started before the window, because yerlesikCalistir keeps this thread busy until the
        // window ends. An early return or a failed ASSERT inside kullanici leaves just that
        // function, so pencereKapat still runs.
        std::thread t([&] {
            kullanici();
            pencereKapat();
        });
        HataVar h = yerlesikCalistir(a, ic);
        // The helper writes its findings into the test's local variables by reference. Joining
        // here means they are complete and safe to read when calistir returns.
        t.join();
        return h;
    }
};

// Checks the start-up sequence against the log: environment, controller, settings, script, events,
// first navigation and close. The helper thread collects what can be seen only while the window
// exists, and the checks follow after it has gone.
TEST_F(YerlesikPencereTest, AcilisSirasiAyarlarVeKapanis) {
    urunKodu = "ravik";
    PencereAyar a = ayar("");  // the product's name as title
    a.Genislik = 1100;
    a.Yukseklik = 760;
    HWND h = nullptr;
    WINDOWPLACEMENT yer{};
    bool etkinVardi = false;
    auto sonuc = calistir(a, [&] {
        // If the window never navigates, h stays null and ASSERT_NE below reports it.
        if (!satirBekle("tarayici.Navigate")) return;
        h = pencereBul("RAVIK Kasa");
        yer.length = sizeof yer;
        // The window opens maximised, so its present rectangle would not show the requested size.
        // rcNormalPosition keeps the restored size, 1100 by 760, whatever the show state is.
        GetWindowPlacement(h, &yer);
        etkinVardi = etkinPencere() != nullptr;
    });
    ASSERT_FALSE(sonuc) << sonuc->metin;
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(etkinVardi);
    EXPECT_FALSE(IsWindow(h)) << "closed by pencereKapat from another thread";
    EXPECT_EQ(yer.rcNormalPosition.right - yer.rcNormalPosition.left, 1100)
        << yer.rcNormalPosition.left << "," << yer.rcNormalPosition.top;
    EXPECT_EQ(yer.rcNormalPosition.bottom - yer.rcNormalPosition.top, 760)
        << yer.rcNormalPosition.left << "," << yer.rcNormalPosition.top;
    EXPECT_EQ(yer.showCmd, SW_SHOWMAXIMIZED);

    auto k = vekilKaydi();
    std::string veriYolu = yolBirlestir(veri.yol(), "WebView2-uygulama");
    ASSERT_GE(k.size(), 2u);
    // These two lines are compared whole and at fixed positions: creating the environment has to
    // be the first call, with the browser arguments already in the process environment by then.
    EXPECT_EQ(k[0], "CreateCoreWebView2EnvironmentWithOptions tarayici=<null> veri=" + veriYolu + " secenek=0");
    EXPECT_EQ(k[1],
              "degisken --kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
              "--disable-features=Translate,msSmartScreenProtection");
    EXPECT_TRUE(klasorMu(veriYolu));
    char hwndMetni[32];
    std::snprintf(hwndMetni, sizeof hwndMetni, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
    // Each kept object gets one AddRef; the settings in their order; the script before Navigate.
    const std::vector<std::string> sira = {
        "ortam.AddRef",
        std::string("ortam.CreateCoreWebView2Controller ") + hwndMetni,
        "kontrolcu.AddRef",
        "kontrolcu.get_CoreWebView2",
        "tarayici.AddRef",
        "tarayici.get_Settings",
        "ayar.put_AreDevToolsEnabled 0",
        "ayar.put_IsStatusBarEnabled 0",
        "ayar.put_IsZoomControlEnabled 1",
        "ayar.put_AreBrowserAcceleratorKeysEnabled 0",
        "ayar.get_UserAgent",
        "ayar.put_UserAgent Mozilla/5.0 Vekil QuorvinMasaustu/2.2.0 (ravik)",
        "tarayici.AddScriptToExecuteOnDocumentCreated if(location.href!=='about:blank'){/*kopru*/",
        "tarayici.add_WebMessageReceived",
        "tarayici.add_NewWindowRequested",
        "tarayici.add_WindowCloseRequested",
        "kontrolcu.add_AcceleratorKeyPressed",
        "kontrolcu.put_Bounds",
        "kontrolcu.put_IsVisible 1",
        "tarayici.Navigate http://127.0.0.1:9/giris",
        "kontrolcu.Close",
    };
    // Starts behind the two lines already checked. Each hit moves the next search past it: a step
    // found at index 5 makes the next one start at 6. Other calls may lie in between. A missing
    // step leaves the position alone, so the later steps are still checked.
    int at = 2;
    for (const auto& s : sira) {
        int i = satirBul(k, s, at);
        EXPECT_GE(i, 0) << "missing or out of order: " << s;
        if (i >= 0) at = i + 1;
    }
    EXPECT_EQ(satirSay(k, "ortam.AddRef"), 1);
    EXPECT_EQ(satirSay(k, "kontrolcu.AddRef"), 1);
    EXPECT_EQ(satirSay(k, "tarayici.AddRef"), 1);
    EXPECT_EQ(satirSay(k, "ayar.AddRef"), 0) << "the settings object is not kept";
    EXPECT_EQ(satirSay(k, "tarayici.Navigate"), 1);
    for (const auto& s : k) EXPECT_EQ(s.find(" eksik"), std::string::npos) << s;

    EXPECT_EQ(bitti, 1);
    EXPECT_EQ(etkinPencere(), nullptr);
    // With no window left to run it, the script is refused and the call returns false.
    EXPECT_FALSE(betikCalistirVarsa("1")) << "the runner is cleared at the end";
    auto gunluk = desenBul(veri / "gunluk", "*.log");
    ASSERT_EQ(gunluk.size(), 1u);
    EXPECT_NE(dosyaOku(gunluk[0]).value_or("").find("yerleşik pencere açıldı (WebView2)"), std::string::npos);
}

// Walks through full screen and back by three routes: F11 in the page, F11 on the window itself
// and the system menu's item. After each change it compares the window's style, and in the end the
// events sent to the page.
TEST_F(YerlesikPencereTest, F11MonitorAlaniVeSistemMenusu) {
    HWND h = nullptr;
    bool basta = false, tusBirakmaDegistirmedi = false, digerTus = false, tamEkran = false, alanDogru = false;
    bool isaretli = false, pencereye = false, buyuk = false, menuyle = false, isaretKalkti = false;
    std::vector<std::string> ogeler;
    std::vector<UINT> kimlikler;
    auto sonuc = calistir(ayar("F11 denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        h = pencereBul("F11 denemesi");
        basta = cerceveliMi(h) && IsZoomed(h);
        // FALSE returns the window's own menu, with the items the shell added. TRUE would reset it
        // to the system's default.
        HMENU m = GetSystemMenu(h, FALSE);
        int n = GetMenuItemCount(m);
        // Reads the last three entries, where the shell's additions sit. The lower bound keeps the
        // index from going negative if the menu is shorter; the size check further down then
        // fails.
        for (int i = std::max(0, n - 3); i < n; ++i) {
            wchar_t t[128] = L"";
            GetMenuStringW(m, i, t, 128, MF_BYPOSITION);
            ogeler.push_back(metin(t));
            kimlikler.push_back(GetMenuItemID(m, i));
        }
        // Releasing F11 and other keys go on to the page.
        vekil().olay("tus", "1", "122");
        vekil().olay("tus", "0", "65");
        // Something that must not happen cannot be polled for. Both events are seen to finish
        // first, then a short pause gives a wrong reaction time to show.
        satirBekle("olay.tus bitti", 2);
        std::this_thread::sleep_for(100ms);
        tusBirakmaDegistirmedi = cerceveliMi(h);
        digerTus = satirSay(vekilKaydi(), "tus.put_Handled") == 0;
        // F11 pressed in the page.
        vekil().olay("tus", "0", "122");
        tamEkran = bekle([&] { return tamEkranMi(h); });
        // Waited for separately, since the new style and the new rectangle need not become visible
        // to another thread at the same moment.
        alanDogru = bekle([&] { return ayniAlan(pencereAlani(h), monitorAlani(h)); });
        isaretli = bekle([&] { return (GetMenuState(m, 0x1010, MF_BYCOMMAND) & MF_CHECKED) != 0; });
        // F11 on the window leaves full screen: maximised, the check mark gone.
        PostMessageW(h, WM_KEYDOWN, VK_F11, 0);
        pencereye = bekle([&] { return cerceveliMi(h); });
        buyuk = bekle([&] { return IsZoomed(h) != 0; });
        isaretKalkti = bekle([&] { return (GetMenuState(m, 0x1010, MF_BYCOMMAND) & MF_CHECKED) == 0; });
        // The system menu's item toggles it back; the settings item asks the page.
        PostMessageW(h, WM_SYSCOMMAND, 0x1010, 0);
        menuyle = bekle([&] { return tamEkranMi(h); });
        PostMessageW(h, WM_SYSCOMMAND, 0x1020, 0);
        bekle([&] { return giden().size() >= 4; });
    });
    ASSERT_FALSE(sonuc);
    EXPECT_TRUE(basta);
    ASSERT_EQ(ogeler.size(), 3u);
    EXPECT_EQ(kimlikler[0], 0u) << "separator";
    EXPECT_EQ(ogeler[1], "Tam ekran\tF11");
    EXPECT_EQ(kimlikler[1], 0x1010u);
    EXPECT_EQ(ogeler[2], "Uygulama ayarları…\tCtrl+,");
    EXPECT_EQ(kimlikler[2], 0x1020u);
    EXPECT_TRUE(tusBirakmaDegistirmedi);
    EXPECT_TRUE(digerTus);
    EXPECT_TRUE(tamEkran);
    EXPECT_TRUE(alanDogru) << "the whole monitor, taskbar included";
    EXPECT_TRUE(isaretli);
    EXPECT_TRUE(pencereye);
    EXPECT_TRUE(buyuk);
    EXPECT_TRUE(isaretKalkti);
    EXPECT_TRUE(menuyle);
    // One page key press was taken, the F11 at key-down. The release and the other key were left
    // to the page, and F11 posted to the window does not pass through the page's key event.
    EXPECT_EQ(satirSay(vekilKaydi(), "tus.put_Handled 1"), 1);
    auto g = giden();
    ASSERT_GE(g.size(), 5u);
    EXPECT_EQ(g[0], nlohmann::json({{"olay", "tamekran"}, {"v", false}, {"kiosk", false}})) << "at start-up";
    EXPECT_EQ(g[1], nlohmann::json({{"olay", "tamekran"}, {"v", true}, {"kiosk", false}}));
    EXPECT_EQ(g[2], nlohmann::json({{"olay", "tamekran"}, {"v", false}, {"kiosk", false}}));
    EXPECT_EQ(g[3], nlohmann::json({{"olay", "tamekran"}, {"v", true}, {"kiosk", false}}));
    EXPECT_EQ(g[4], nlohmann::json({{"olay", "ayarlar"}}));
}

// In kiosk mode the window starts in full screen and stays there. The page's key, the window's key
// and the menu command are tried in turn; the size and style must be unchanged after them.
TEST_F(YerlesikPencereTest, KioskTamEkrandaKilitli) {
    PencereAyar a = ayar("Kiosk denemesi");
    a.Kiosk = true;
    bool basta = false, alan = false, gri = false, kaldi = false;
    auto sonuc = calistir(a, [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        HWND h = pencereBul("Kiosk denemesi");
        basta = tamEkranMi(h);
        alan = ayniAlan(pencereAlani(h), monitorAlani(h));
        // The item is still in the menu but greyed, so the user cannot choose it. The command
        // posted below goes past the menu, which shows that the window refuses it by itself.
        gri = GetMenuState(GetSystemMenu(h, FALSE), 0x1010, MF_BYCOMMAND) & MF_GRAYED;
        vekil().olay("tus", "0", "122");
        PostMessageW(h, WM_KEYDOWN, VK_F11, 0);
        PostMessageW(h, WM_SYSCOMMAND, 0x1010, 0);
        satirBekle("olay.tus bitti");
        // A queued action after them shows that they have all been handled.
        betikCalistirVarsa("son");
        satirBekle("tarayici.ExecuteScript son");
        kaldi = tamEkranMi(h) && ayniAlan(pencereAlani(h), monitorAlani(h));
    });
    ASSERT_FALSE(sonuc);
    EXPECT_TRUE(basta);
    EXPECT_TRUE(alan);
    EXPECT_TRUE(gri);
    EXPECT_TRUE(kaldi);
    EXPECT_EQ(satirSay(vekilKaydi(), "tus.put_Handled 1"), 1) << "F11 is still taken from the page";
    auto g = giden();
    // Just the start-up event: a refused toggle must not report a change to the page.
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0], nlohmann::json({{"olay", "tamekran"}, {"v", true}, {"kiosk", true}}));
}

// For a tray product, closing hides the window and leaves it running. The test hides it three
// times and brings it back twice, once by the icon and once by pencereOne, then ends it with
// pencereKapat while hidden.
TEST_F(YerlesikPencereTest, TepsiUrunuKapatinccaTepsiyeGizlenir) {
    ASSERT_TRUE(tepsiKancasi());
    urunKodu = "lunet";
    HWND h = nullptr;
    bool gizlendi = false, dondu = false, yineGizlendi = false, oneIleDondu = false, calisiyor = false;
    size_t ikinciGizlemeOncesi = 0, ikinciGizlemeSonrasi = 0;
    auto sonuc = calistir(ayar("Tepsi denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        h = pencereBul("Tepsi denemesi");
        PostMessageW(h, WM_CLOSE, 0, 0);
        gizlendi = bekle([&] { return !IsWindowVisible(h); });
        // Waits for the add, the version and the first balloon, so that the count taken below
        // starts from a settled number.
        bekle([&] { return tepsiKaydi().size() >= 3; });
        // A click on the icon brings it back; closing again shows no second balloon.
        PostMessageW(h, WM_APP + 2, 0, WM_LBUTTONUP);
        dondu = bekle([&] { return IsWindowVisible(h) != 0; });
        // Taken before the second hide. Two more hides follow, then one tip and one balloon; a
        // total of exactly 2 more means that neither hide added a call.
        ikinciGizlemeOncesi = tepsiKaydi().size();
        PostMessageW(h, WM_CLOSE, 0, 0);
        yineGizlendi = bekle([&] { return !IsWindowVisible(h); });
        // A second start of the program brings it back from any thread.
        pencereOne();
        oneIleDondu = bekle([&] { return IsWindowVisible(h) != 0; });
        PostMessageW(h, WM_CLOSE, 0, 0);
        bekle([&] { return !IsWindowVisible(h); });
        okunmamisGoster(12);
        // The text is deliberately empty. The recorded balloon must carry a single space, because
        // Windows shows no balloon when its text is empty.
        bildirimGoster("Yeni ileti", "");
        bekle([&] { return tepsiKaydi().size() >= ikinciGizlemeOncesi + 2; });
        ikinciGizlemeSonrasi = tepsiKaydi().size();
        calisiyor = IsWindow(h);
        // pencereKapat while in the tray ends the window.
    });
    ASSERT_FALSE(sonuc);
    EXPECT_TRUE(gizlendi);
    EXPECT_TRUE(dondu);
    EXPECT_TRUE(yineGizlendi);
    EXPECT_TRUE(oneIleDondu);
    EXPECT_TRUE(calisiyor) << "hidden, not destroyed";
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(ikinciGizlemeSonrasi, ikinciGizlemeOncesi + 2) << "the second hide adds no balloon";

    auto t = tepsiKaydi();
    // The full sequence: add, version, first balloon, unread tip, second balloon, remove. The
    // removal comes as the window is destroyed, after the helper thread has finished.
    ASSERT_EQ(t.size(), 6u);
    for (const auto& c : t) {
        EXPECT_EQ(c.veri.Boyut, 976u);
        EXPECT_EQ(c.veri.Hwnd, h);
        EXPECT_EQ(c.veri.Kimlik, 1u);
        // 0x8002 is WM_APP + 2 (0x8000 + 2), the same message that the helper posts to play a
        // click on the icon.
        EXPECT_EQ(c.veri.GeriCagriMesaj, 0x8002u);
    }
    // Added at start (a tray product's application window), with version 4.
    EXPECT_EQ(t[0].mesaj, 0u);
    EXPECT_EQ(t[0].veri.Bayrak, 7u);
    EXPECT_EQ(metin(t[0].veri.Ipucu), "LUNET");
    EXPECT_EQ(t[1].mesaj, 4u);
    EXPECT_EQ(t[1].veri.SurumVeyaSure, 4u);
    // The first hide's balloon.
    EXPECT_EQ(t[2].mesaj, 1u);
    EXPECT_EQ(t[2].veri.Bayrak, 0x10u);
    EXPECT_EQ(t[2].veri.BilgiBayrak, 0x24u);
    EXPECT_EQ(metin(t[2].veri.BilgiBaslik), "LUNET çalışmaya devam ediyor");
    EXPECT_EQ(metin(t[2].veri.Bilgi),
              "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye sağ tıklayıp "
              "Çıkış'ı seçin.");
    // The unread tip and a balloon with empty text.
    EXPECT_EQ(t[3].mesaj, 1u);
    // Only the tip flag is set, one of the three that make up the 7 sent with the add (1 + 2 + 4),
    // so the icon and the callback message stay as they were.
    EXPECT_EQ(t[3].veri.Bayrak, 4u);
    EXPECT_EQ(metin(t[3].veri.Ipucu), "LUNET — 12 okunmamış ileti");
    EXPECT_EQ(metin(t[4].veri.Bilgi), " ");
    EXPECT_EQ(metin(t[4].veri.BilgiBaslik), "Yeni ileti");
    // Removed when the window is destroyed.
    EXPECT_EQ(t[5].mesaj, 2u);
}

// A product without a tray icon gets one when its first balloon needs it. From then on unread
// counts have a place to appear, so the tip for 12 goes through where the one for 3 did not.
TEST_F(YerlesikPencereTest, BalonTepsisizUrundeSimgeEkler) {
    ASSERT_TRUE(tepsiKancasi());
    urunKodu = "ravik";
    auto sonuc = calistir(ayar("Balon denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        okunmamisGoster(3);  // no icon yet: dropped
        bildirimGoster("Sipariş", "Masa 4");
        okunmamisGoster(12);
        // Four calls come from the helper's requests: add, version, balloon and tip. The fifth in
        // the check below is the removal, made as the window goes away.
        bekle([&] { return tepsiKaydi().size() >= 4; });
    });
    ASSERT_FALSE(sonuc);
    auto t = tepsiKaydi();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].mesaj, 0u);
    EXPECT_EQ(t[1].mesaj, 4u);
    EXPECT_EQ(metin(t[2].veri.Bilgi), "Masa 4");
    EXPECT_EQ(metin(t[3].veri.Ipucu), "RAVIK Kasa — 12 okunmamış ileti");
    EXPECT_EQ(t[4].mesaj, 2u);
}

// Lets set-up fail at one stage after another. Each row names a call that must have been reached
// and one that must not, which pins down where the shell stopped. The result must be yerlesikYok
// each time, with the window gone and the reason in the log.
TEST_F(YerlesikPencereTest, HazirOlmayanCalismaZamaniYerlesikYok) {
    struct Durum {
        const char* kip;
        const char* sonCagri;    // the furthest call the shell made
        const char* yapilmayan;  // a call it must not have made
        const char* gunlukte;    // the failed step in the log, with its HRESULT
    };
    const Durum durumlar[] = {
        {"sessiz", "degisken", "ortam.AddRef", "(WebView2, hazırlık): süre doldu"},
        {"ortam_red", "degisken", "ortam.AddRef", "(WebView2, motor başlatma): ortam oluşturma: HRESULT 0x80004005"},
        {"ortam_hata", "degisken", "ortam.AddRef", "(WebView2, hazırlık): ortam: HRESULT 0x80004005"},
        {"kontrolcu_red", "ortam.CreateCoreWebView2Controller", "kontrolcu.AddRef",
         "(WebView2, hazırlık): denetleyici oluşturma: HRESULT 0x80004005"},
        {"kontrolcu_hata", "ortam.CreateCoreWebView2Controller", "kontrolcu.AddRef",
         "(WebView2, hazırlık): denetleyici: HRESULT 0x80004005"},
        {"tarayici_yok", "kontrolcu.get_CoreWebView2", "tarayici.AddRef",
         "(WebView2, hazırlık): denetleyici: tarayıcı denetimi yok"},
    };
    auto gunlukMetni = [&] {
        auto g = desenBul(veri / "gunluk", "*.log");
        return g.empty() ? std::string() : dosyaOku(g[0]).value_or("");
    };
    YerlesikAyari kisa;
    // The silent case uses up the whole preparation time, so the limit is cut to 400 ms for this
    // test.
    kisa.hazirlikSuresi = 400ms;
    for (const auto& d : durumlar) {
        // Reset first, then the mode: the log must cover this row alone, since the checks below
        // look for calls that were not made.
        vekil().sifirla();
        vekil().kip(d.kip);
        auto basla = std::chrono::steady_clock::now();
        // Called without a helper thread: no one closes the window here, so a failed set-up has to
        // return on its own. The mode doubles as the title, which lets pencereBul look for exactly
        // this window.
        HataVar h = yerlesikCalistir(ayar(d.kip), kisa);
        auto sure = std::chrono::steady_clock::now() - basla;
        ASSERT_TRUE(h) << d.kip;
        EXPECT_TRUE(h->ayni(yerlesikYok())) << d.kip;
        EXPECT_EQ(pencereBul(d.kip), nullptr) << d.kip << ": the window is destroyed";
        EXPECT_EQ(etkinPencere(), nullptr);
        auto k = vekilKaydi();
        ASSERT_FALSE(k.empty());
        EXPECT_GE(satirBul(k, d.sonCagri), 0) << d.kip;
        EXPECT_EQ(satirBul(k, d.yapilmayan), -1) << d.kip;
        EXPECT_EQ(satirSay(k, "tarayici.Navigate"), 0);
        // Applies to the silent row only. The other modes answer with an error, which may end the
        // set-up before the limit.
        if (std::string(d.kip) == "sessiz") EXPECT_GE(sure, 400ms);
        // The log file grows over the rows, but each row's text occurs in no other row, so an
        // earlier failure cannot satisfy a later check.
        EXPECT_NE(gunlukMetni().find(std::string("yerleşik pencere kurulamadı ") + d.gunlukte), std::string::npos)
            << d.kip << "\n"
            << gunlukMetni();
    }
    EXPECT_EQ(bitti, 0) << "the bridge never saw a ready window";
    // No loader in the program folder: nothing is made.
    programKlasoru = veri.yol();
    vekil().sifirla();
    HataVar h = yerlesikCalistir(ayar("yok"), kisa);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->ayni(yerlesikYok()));
    // The DLL is still loaded in this process, so its log can be read. That it is empty shows that
    // the shell did not call it from some other place.
    EXPECT_TRUE(vekilKaydi().empty());
    EXPECT_NE(gunlukMetni().find("yerleşik pencere kurulamadı (motor): WebView2Loader.dll yok"), std::string::npos);
    // After the failures a window comes up and runs until it is closed: no quit message was left.
    programKlasoru = vekilKlasoru();
    bool ayakta = false;
    auto sonuc = calistir(ayar("Sonraki"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        // A quit message left over from the failed attempts would end the new loop almost at once;
        // the pause gives it time to do so before the window is looked up.
        std::this_thread::sleep_for(300ms);
        ayakta = IsWindow(pencereBul("Sonraki"));
    });
    EXPECT_FALSE(sonuc);
    EXPECT_TRUE(ayakta);
}

// Opens two windows one after the other in one process. The first belongs to another profile and
// is closed by its close box; the second must come up and keep running.
TEST_F(YerlesikPencereTest, AyniSurecteIkinciPencere) {
    urunKodu = "lunet";  // a tray product: the console window is destroyed all the same
    PencereAyar konsol = ayar("Kurulum", "sihirbaz");
    konsol.Genislik = 1100;
    konsol.Yukseklik = 760;
    // Starts as true, so that a window which never came up fails the check instead of passing it
    // by default.
    bool konsolMenusu = true;
    // Not run through calistir, whose closing pencereKapat would hide whether WM_CLOSE alone ends
    // this window.
    std::thread t([&] {
        if (!satirBekle("tarayici.Navigate")) return pencereKapat();
        HWND h = pencereBul("Kurulum");
        HMENU m = GetSystemMenu(h, FALSE);
        // GetMenuState returns -1 for a command that the menu does not have.
        konsolMenusu = GetMenuState(m, 0x1010, MF_BYCOMMAND) != static_cast<UINT>(-1);
        PostMessageW(h, WM_CLOSE, 0, 0);  // the close box
    });
    HataVar ilk = yerlesikCalistir(konsol, yerlesikAyariVarsayilan());
    t.join();
    ASSERT_FALSE(ilk);
    EXPECT_FALSE(konsolMenusu) << "the console keeps the standard system menu";
    EXPECT_EQ(satirSay(vekilKaydi(), "kontrolcu.Close"), 1);

    bool ayakta = false;
    auto ikinci = calistir(ayar("Uygulama"), [&] {
        // The log still holds the first window's navigation, so the second window's is number 2.
        if (!satirBekle("tarayici.Navigate", 2)) return;
        std::this_thread::sleep_for(300ms);
        ayakta = IsWindow(pencereBul("Uygulama"));
    });
    EXPECT_FALSE(ikinci);
    EXPECT_TRUE(ayakta) << "the first window's quit message did not end the second loop";
    EXPECT_EQ(satirSay(vekilKaydi(), "CreateCoreWebView2EnvironmentWithOptions"), 2);
    EXPECT_EQ(bitti, 2);
}

// Of three messages, just the one from the window's own address reaches the bridge. The test also
// checks that a pop-up to the own host is left to the runtime and that the page can close its
// window.
TEST_F(YerlesikPencereTest, IletilerKaynagaGoreVePencereIstekleri) {
    auto sonuc = calistir(ayar("İleti denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        vekil().olay("ileti", "http://127.0.0.1:9/satis", R"({"t":"a"})");
        vekil().olay("ileti", "https://baska.example/sayfa", R"({"t":"b"})");
        vekil().olay("ileti", "http://localhost:7/x", R"({"t":"c"})");
        // A pop-up to the application's own host stays in the runtime.
        vekil().olay("yenipencere", "http://127.0.0.1:9/fis", nullptr);
        satirBekle("olay.yenipencere bitti");
        // The page asks to close itself.
        vekil().olay("kapat", nullptr, nullptr);
        // Wait for the close here, before calistir calls pencereKapat, so that the page's request
        // is what ends the window.
        satirBekle("kontrolcu.Close");
    });
    ASSERT_FALSE(sonuc);
    EXPECT_EQ(iletiler, (std::vector<std::string>{R"({"t":"a"} http://127.0.0.1:9/satis)"}));
    auto k = vekilKaydi();
    // The source is read for all three messages, so the two that are missing above were turned
    // down by their source.
    EXPECT_EQ(satirSay(k, "ileti.get_Source"), 3);
    EXPECT_EQ(satirSay(k, "yenipencere.get_Uri"), 1);
    EXPECT_EQ(satirSay(k, "yenipencere.put_Handled"), 0);
    EXPECT_GE(satirBul(k, "olay.kapat bitti"), 0);
}

// Two threads queue 60 scripts each. Every script must arrive once and in its own thread's order,
// however the two threads mix, and the scripts must take fewer evaluations than there are scripts.
TEST_F(YerlesikPencereTest, IkiIpliktenBetiklerSiraylaBirKez) {
    constexpr int n = 60;
    // Every script of the two threads has reached the page (a batch holds several, each in its
    // own try block).
    auto betikler = [] {
        std::vector<std::string> o;
        for (const auto& s : vekilKaydi()) {
            // Takes the text after "try{": the line "tarayici.ExecuteScript try{a0" gives "a0". At
            // least two characters must follow, a letter and a digit, so that stoi below has
            // something to read.
            auto i = s.find("try{");
            if (i != std::string::npos && s.size() > i + 5) o.push_back(s.substr(i + 4));
        }
        return o;
    };
    auto sonuc = calistir(ayar("Kuyruk denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        auto gonder = [](char on) {
            for (int i = 0; i < n; ++i) betikCalistirVarsa(std::string(1, on) + std::to_string(i));
        };
        std::thread a(gonder, 'a'), b(gonder, 'b');
        a.join();
        b.join();
        bekle([&] { return betikler().size() >= 2 * n; });
    });
    ASSERT_FALSE(sonuc);
    // Starts at -1 so that the first expected number is 0.
    int sonA = -1, sonB = -1;
    auto l = betikler();
    ASSERT_EQ(l.size(), 2u * n);
    for (const auto& s : l) {
        int v = std::stoi(s.substr(1));
        int& son = s[0] == 'a' ? sonA : sonB;
        // Checks for loss, repeats and order in one step. The sequence a0 b0 b1 a1 passes, since
        // each letter counts up by itself; a0 a2 fails at a2 because 1 was due, and a second a0
        // fails the same way.
        EXPECT_EQ(v, son + 1) << s;
        son = v;
    }
    auto k = vekilKaydi();
    int cagri = satirSay(k, "tarayici.ExecuteScript ");
    EXPECT_GE(cagri, 1);
    // One call per script would make 120. Fewer means that scripts which arrived while others were
    // waiting or running were sent together.
    EXPECT_LT(cagri, 2 * n) << "scripts that wait go together in the next evaluation";
    for (const auto& s : k)
        if (basliyor(s, "}catch(e){} ")) EXPECT_NE(s, "}catch(e){} 0") << "each evaluation reports its end";
}

// Runs the real uygulamaPenceresi and follows its two files in the data folder: the marker that
// exists while the window runs, and the count that a clean end removes.
TEST_F(YerlesikPencereTest, PencereSecimiIsaretleriGercekCalismada) {
    std::string calisiyor = veri / "yerlesik.calisiyor";
    // Written beforehand, so that its absence at the end shows that it was removed.
    dosyaYaz(veri / "yerlesik.cokme", "1");
    bool yaziliydi = false, iptaldeKaldi = false;
    std::thread t([&] {
        if (!satirBekle("tarayici.Navigate")) return pencereKapat();
        yaziliydi = varMi(calisiyor);
        // SendMessageW returns after the window procedure has handled the message, so the file can
        // be checked right away. A wParam of 0 means that the session is not ending after all, and
        // the marker must stay.
        SendMessageW(pencereBul("Seçim"), WM_ENDSESSION, 0, 0);  // a cancelled sign-out
        iptaldeKaldi = varMi(calisiyor);
        pencereKapat();
    });
    HataVar h = uygulamaPenceresi(ayar("Seçim"));
    t.join();
    EXPECT_FALSE(h);
    EXPECT_TRUE(yaziliydi) << "the window that came up was marked running";
    EXPECT_TRUE(iptaldeKaldi);
    EXPECT_FALSE(varMi(calisiyor));
    EXPECT_FALSE(varMi(veri / "yerlesik.cokme")) << "a clean end clears the count";

    // The desktop session really ending removes the marker while the window still runs.
    bool oturumdaGitti = false;
    std::thread u([&] {
        if (!satirBekle("tarayici.Navigate", 2)) return pencereKapat();
        // A wParam of 1 means that the session is ending. The process may be stopped without a
        // normal close, so the marker has to be gone as soon as this message has been handled.
        SendMessageW(pencereBul("Seçim"), WM_ENDSESSION, 1, 0);
        oturumdaGitti = !varMi(calisiyor);
        pencereKapat();
    });
    EXPECT_FALSE(uygulamaPenceresi(ayar("Seçim")));
    u.join();
    EXPECT_TRUE(oturumdaGitti);
}

// Messages of every kind of source through the stand-in; the shared scenario
// YerlesikSenaryo.YabanciBelgeVeSemaReddedilir plays the navigations on both engines.
TEST_F(YerlesikPencereTest, HerKaynaktanIletiKuralla) {
    // Each entry departs from the window's address in some way, and scheme, host and port must all
    // agree. Port 7 fails, localhost fails although it usually means the same machine, and so does
    // a blob address that merely contains the right one.
    const char* kaynaklar[] = {
        "http://127.0.0.1:9/satis",  // the only one of the window's own address
        "http://127.0.0.1:7/satis",
        "http://localhost:9/satis",
        "http://127.0.0.2:9/satis",
        "https://127.0.0.1:9/",
        "https://baska.example/",
        "blob:http://127.0.0.1:9/0b0c8f7e",
        "data:text/html,x",
        "file:///C:/fis.html",
        "about:blank",
        "",
    };
    bool disaGitmedi = false, iceGitti = false;
    auto sonuc = calistir(ayar("Kaynak denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        for (const char* k : kaynaklar) vekil().olay("ileti", k, R"({"t":"surum"})");
        satirBekle("olay.ileti bitti", static_cast<int>(std::size(kaynaklar)));
        // Once the view shows another site, nothing the shell sends goes there.
        vekil().olay("basla", "https://baska.example/sayfa", nullptr);
        satirBekle("olay.basla bitti");
        betikCalistirVarsa("disa");
        vekil().olay("basla", "http://127.0.0.1:9/giris", nullptr);
        satirBekle("olay.basla bitti", 2);
        betikCalistirVarsa("ice");
        // Scripts go out in order, so once "ice" has arrived, "disa" would already be in the log
        // if it had been sent. That makes the check for its absence below conclusive without a
        // pause.
        iceGitti = satirBekle("tarayici.ExecuteScript try{ice");
        disaGitmedi = satirBul(vekilKaydi(), "tarayici.ExecuteScript try{disa") < 0;
    });
    ASSERT_FALSE(sonuc);
    EXPECT_EQ(iletiler, (std::vector<std::string>{R"({"t":"surum"} http://127.0.0.1:9/satis)"}));
    EXPECT_TRUE(disaGitmedi);
    EXPECT_TRUE(iceGitti);
    EXPECT_EQ(belgeler, 3) << "each committed document is reported (its ports close): the first and two more";
}

// Starts navigations of several kinds. Schemes that are not web pages must be cancelled as they
// begin, web addresses must load whatever their host is, and the bridge must still accept the
// application's messages afterwards.
TEST_F(YerlesikPencereTest, GezinmeBaslarkenYabanciSemalarIptal) {
    // A file dropped on the view arrives as a navigation to it.
    const char* reddedilen[] = {"file:///C:/Users/kasa/fis.html", "data:text/html,<p>x</p>",
                                "blob:http://127.0.0.1:9/0b0c8f7e", "javascript:alert(1)", "about:blank"};
    bool sonraIletiGecti = false;
    auto sonuc = calistir(ayar("Gezinme denemesi"), [&] {
        if (!satirBekle("tarayici.Navigate")) return;
        for (const char* h : reddedilen) vekil().olay("basla", h, nullptr);
        vekil().olay("basla", "http://127.0.0.2:9/dis", nullptr);
        vekil().olay("basla", "http://127.0.0.1:9/giris", nullptr);
        // Five refused navigations plus two web pages: the wait is for 7 finished events.
        satirBekle("olay.basla bitti", static_cast<int>(std::size(reddedilen)) + 2);
        vekil().olay("ileti", "http://127.0.0.1:9/giris", R"({"t":"surum"})");
        sonraIletiGecti = satirBekle("olay.ileti bitti");
    });
    ASSERT_FALSE(sonuc);
    auto k = vekilKaydi();
    for (const char* h : reddedilen) EXPECT_GE(satirBul(k, std::string("gezinme iptal ") + h), 0) << h;
    EXPECT_GE(satirBul(k, "gezinme belge http://127.0.0.2:9/dis"), 0) << "web pages load, other sites too";
    EXPECT_EQ(satirSay(k, "gezinme.put_Cancel 1"), static_cast<int>(std::size(reddedilen)));
    EXPECT_TRUE(sonraIletiGecti);
    EXPECT_EQ(iletiler.size(), 1u) << "the application is still there";
    // Cancelled navigations must not count, or the bridge would take a document as replaced while
    // the old one is still showing.
    EXPECT_EQ(belgeler, 3) << "the first document and the two web pages";
}

// ---- the scenarios' engine: the real window procedure with the stand-in loader
class WebView2Surucusu final : public MotorSurucusu {
public:
    // Returns an error text, or an empty string when the engine is ready. The reset empties the
    // log, which gezinmeler relies on as it counts from zero.
    std::string hazirla() override {
        if (!vekil().kip) return "stand-in loader missing in " + vekilKlasoru();
        programKlasoru = vekilKlasoru();
        vekil().sifirla();
        return {};
    }
    std::string betik() override { return "/*kopru*/"; }
    PencereAyar ayar(const std::string& b) override {
        // Remembered because the other methods have no handle: they find the window anew by its
        // title each time.
        baslik = b;
        PencereAyar a;
        a.Adres = "http://127.0.0.1:9/giris";
        a.Profil = "uygulama";
        a.Baslik = b;
        return a;
    }
    // The stand-in never answers the environment.
    void hazirligiTut(YerlesikAyari&) override { vekil().kip("sessiz"); }
    // Waits for the first navigation; gezindi below just looks at the log as it stands and does
    // not wait.
    bool sayfaAcildi() override { return satirBekle("tarayici.Navigate"); }
    bool gezindi() override { return satirSay(vekilKaydi(), "tarayici.Navigate") > 0; }
    PencereGorunumu gorunum() override {
        PencereGorunumu g;
        HWND h = pencereBul(baslik);
        // No window leaves the view at its defaults, which is how a scenario sees that the window
        // has gone.
        if (!h) return g;
        g.var = true;
        g.gorunur = IsWindowVisible(h);
        g.simge = IsIconic(h);
        // A full-screen window can still carry the maximised state, so it is left out here; buyuk
        // and tamEkran are then never both true.
        g.buyuk = IsZoomed(h) && !tamEkranMi(h);
        g.tamEkran = tamEkranMi(h) && ayniAlan(pencereAlani(h), monitorAlani(h));
        return g;
    }
    void kucult() override { ShowWindow(pencereBul(baslik), SW_MINIMIZE); }
    void tamEkranTusu() override { PostMessageW(pencereBul(baslik), WM_KEYDOWN, VK_F11, 0); }
    void kullaniciKapatir() override {
        HWND h = pencereBul(baslik);
        // Plays both ways a close can arrive: the system menu's command and the plain close
        // message.
        PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageW(h, WM_CLOSE, 0, 0);
    }
    void tamEkrandanCikar() override { PostMessageW(pencereBul(baslik), WM_SYSCOMMAND, SC_RESTORE, 0); }
    void gezinmeDene(const std::string& hedef) override {
        vekil().olay("basla", hedef.c_str(), nullptr);
        // The log keeps the earlier navigations, so the nth call waits for the nth finished event.
        // Without the counter, the second call would return on the first one's line.
        satirBekle("olay.basla bitti", ++gezinmeler);
    }
    std::string yabanciSayfa() override { return "http://127.0.0.2:9/dis"; }
    // The stand-in plays the page's message from its source.
    bool yabanciYuklendi() override {
        if (satirBul(vekilKaydi(), "gezinme belge " + yabanciSayfa()) < 0) return false;
        vekil().olay("ileti", yabanciSayfa().c_str(), R"({"yabanci":1})");
        return satirBekle("olay.ileti bitti");
    }
    // The mark is a JavaScript comment, so it does nothing in the page and serves only to be found
    // in the log.
    void isaretBirak(const std::string& i) override { betikCalistirVarsa("/*isaret:" + i + "*/"); }
    // The marks in the order the scripts reached ExecuteScript.
    std::vector<std::string> isaretler() override {
        std::vector<std::string> o;
        for (const auto& s : vekilKaydi())
            for (auto i = s.find("/*isaret:"); i != std::string::npos; i = s.find("/*isaret:", i + 1)) {
                auto son = s.find("*/", i + 9);
                if (son != std::string::npos) o.push_back(s.substr(i + 9, son - i - 9));
            }
        return o;
    }

private:
    std::string baslik;
    int gezinmeler = 0;
};

// ---- the shell's offline page and the page process's end, with the runtime played by the stand-in

// A port that nothing listens on now.
int bosPort() {
    // The server picks a port and gives it up when it goes out of scope, leaving a number that was
    // free a moment ago.
    TestHttpSunucu s;
    return s.port();
}
std::vector<std::string> cevrimdisiSayfalari() {
    std::vector<std::string> o;
    for (auto& s : vekilKaydi())
        if (basliyor(s, "tarayici.NavigateToString ")) o.push_back(s);
    return o;
}

// Follows an outage through the shell's offline page: server down at the start, back, down twice
// in a row, back again. The page must name the address that failed, and its countdown must grow
// during an outage and start afresh after a successful load.
TEST_F(YerlesikPencereTest, KapaliSunucudaBaglantiSayfasiAcilincaUygulamayaDoner) {
    vekil().kip("baglan");  // each navigation ends as a real connection to its address does
    int port = bosPort();
    PencereAyar a = ayar("");
    a.Adres = "http://127.0.0.1:" + std::to_string(port) + "/giris";
    std::string satis = "http://127.0.0.1:" + std::to_string(port) + "/satis";
    // Declared outside the helper's function so that the last server keeps answering until the
    // window has closed.
    std::unique_ptr<TestHttpSunucu> sunucu;
    auto sonuc = calistir(a, [&] {
        ASSERT_TRUE(satirBekle("tarayici.NavigateToString"));
        auto l = cevrimdisiSayfalari();
        ASSERT_EQ(l.size(), 1u);
        for (const std::string& m : std::vector<std::string>{"Bağlantı kurulamadı", "Yeniden dene",
                                                             "127.0.0.1:" + std::to_string(port) + "</b>",
                                                             "var kalan = 5;", "var hedef = \"" + a.Adres + "\";"})
            EXPECT_NE(l[0].find(m), std::string::npos) << m;
        // The page's countdown ends and it goes back itself: the server is there now.
        sunucu = std::make_unique<TestHttpSunucu>(port);
        ASSERT_EQ(vekil().olay("git", a.Adres.c_str(), nullptr), 1);
        ASSERT_TRUE(satirBekle("olay.git bitti"));
        // The server drops while the application is in use; the next navigation fails.
        sunucu->durdur();
        ASSERT_EQ(vekil().olay("git", satis.c_str(), nullptr), 1);
        ASSERT_TRUE(satirBekle("tarayici.NavigateToString", 2));
        l = cevrimdisiSayfalari();
        EXPECT_NE(l[1].find("var kalan = 5;"), std::string::npos) << "a new outage starts from 5 s";
        EXPECT_NE(l[1].find("var hedef = \"" + satis + "\";"), std::string::npos) << "back to the failed address";
        ASSERT_EQ(vekil().olay("git", satis.c_str(), nullptr), 1);  // still down: the next wait is longer
        ASSERT_TRUE(satirBekle("tarayici.NavigateToString", 3));
        // The second failure in a row doubles the wait from 5 to 10 seconds.
        EXPECT_NE(cevrimdisiSayfalari()[2].find("var kalan = 10;"), std::string::npos);
        sunucu = std::make_unique<TestHttpSunucu>(port);
        ASSERT_EQ(vekil().olay("git", satis.c_str(), nullptr), 1);
        // The fourth "git" of this test: back to the start address, two failures, and this one
        // that succeeds.
        ASSERT_TRUE(satirBekle("olay.git bitti", 4));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(cevrimdisiSayfalari().size(), 3u) << "the application is back: no page";
    });
    EXPECT_FALSE(sonuc) << sonuc->metin;
}

// A cancelled navigation is no outage and must not bring up the offline page. A real failure must
// bring it up once, even when its event comes twice.
TEST_F(YerlesikPencereTest, IptalEdilenGezinmeSayfaGostermezCiftOlayBirSayfa) {
    auto sonuc = calistir(ayar(""), [&] {
        ASSERT_TRUE(satirBekle("tarayici.Navigate "));
        ASSERT_EQ(vekil().olay("gezinme", "0", "14"), 1);  // cancelled (replaced, a download)
        ASSERT_TRUE(satirBekle("olay.gezinme bitti"));
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(cevrimdisiSayfalari().empty());
        // One failure reported twice before the page is on its way: one page.
        ASSERT_EQ(vekil().olay("gezinmecift", "0", "12"), 1);
        ASSERT_TRUE(satirBekle("olay.gezinmecift bitti"));
        // The cancelled navigation finished as number 1, so number 2 belongs to the offline page
        // itself. Waiting for it gives a second page its chance to appear before the count.
        ASSERT_TRUE(satirBekle("olay.gezinme bitti", 2));  // the page's own completion
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(cevrimdisiSayfalari().size(), 1u);
    });
    EXPECT_FALSE(sonuc) << sonuc->metin;
}

// One exit of the page's process is answered with a reload, while a second soon after ends the
// window with yerlesikCokmesi. The second half does the same for the runtime's own process, where
// no reload is tried.
TEST_F(YerlesikPencereTest, SayfaSureciBirKezYenidenYuklenirIkincisiPencereyiBitirir) {
    auto gunlukMetni = [&] {
        std::string m;
        for (const auto& g : desenBul(veri / "gunluk", "*.log")) m += dosyaOku(g).value_or("");
        return m;
    };
    auto sonuc = calistir(ayar(""), [&] {
        ASSERT_TRUE(satirBekle("tarayici.Navigate "));
        ASSERT_EQ(vekil().olay("surec", "2", nullptr), 1);  // unresponsive: left to the runtime
        ASSERT_TRUE(satirBekle("olay.surec bitti"));
        ASSERT_EQ(vekil().olay("surec", "1", nullptr), 1);  // the page's process exited
        ASSERT_TRUE(satirBekle("tarayici.Reload"));
        // Exactly one: the unresponsive report before it must not have caused a reload of its own.
        EXPECT_EQ(satirSay(vekilKaydi(), "tarayici.Reload"), 1);
        EXPECT_NE(gunlukMetni().find("sayfa süreci kapandı, yeniden yükleniyor"), std::string::npos);
        ASSERT_EQ(vekil().olay("surec", "1", nullptr), 1);  // again within the minute
        // The window has to end by itself here. calistir calls pencereKapat after this function,
        // which would otherwise hide a window that kept running.
        EXPECT_TRUE(bekle([] { return etkinPencere() == nullptr; }));
    });
    ASSERT_TRUE(sonuc);
    EXPECT_TRUE(sonuc->ayni(yerlesikCokmesi())) << sonuc->metin;
    EXPECT_EQ(satirSay(vekilKaydi(), "tarayici.Reload"), 1);

    // The runtime's own process ending ends the window at once.
    vekil().sifirla();
    sonuc = calistir(ayar(""), [&] {
        ASSERT_TRUE(satirBekle("tarayici.Navigate "));
        ASSERT_EQ(vekil().olay("surec", "0", nullptr), 1);
        EXPECT_TRUE(bekle([] { return etkinPencere() == nullptr; }));
    });
    ASSERT_TRUE(sonuc);
    EXPECT_TRUE(sonuc->ayni(yerlesikCokmesi()));
    // Zero, counted from the reset above, so the reload of the first half does not appear here.
    EXPECT_EQ(satirSay(vekilKaydi(), "tarayici.Reload"), 0);
}

}  // namespace

// Outside the unnamed namespace because the shared scenarios call it by name from another source
// file, while the class it creates stays private to this one. The scenario record is not needed,
// so the parameter has no name.
std::unique_ptr<MotorSurucusu> motorSurucusu(SenaryoKaydi&) { return std::make_unique<WebView2Surucusu>(); }
