#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/platform_ic.hpp"
#include "core/tutamac_linux.hpp"
#include "core/urun.hpp"

std::vector<std::string> komutSatiri() {
    // Read once: the arguments do not change, and the console asks for them on every call.
    static const auto* arguman = new std::vector<std::string>([] {
        // /proc/self/cmdline holds the arguments as the process got them, NUL-separated.
        std::string hepsi = dosyaOku("/proc/self/cmdline").value_or("");
        std::vector<std::string> o;
        size_t a = 0;
        while (a < hepsi.size()) {
            size_t b = hepsi.find('\0', a);
            if (b == std::string::npos) b = hepsi.size();
            o.emplace_back(hepsi.substr(a, b - a));
            a = b + 1;
        }
        if (!o.empty()) o.erase(o.begin());
        return o;
    }());
    return *arguman;
}

namespace {
void tamYaz(int fd, std::string_view metin) {
    while (!metin.empty()) {
        ssize_t n = ::write(fd, metin.data(), metin.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        metin.remove_prefix(static_cast<size_t>(n));
    }
}

// PRETTY_NAME of an os-release text; values may be quoted shell-style.
std::string guzelAd(std::string_view metin) {
    for (const auto& satir : bol(metin, '\n')) {
        auto s = kirp(satir);
        if (!basliyor(s, "PRETTY_NAME=")) continue;
        std::string_view d = std::string_view(s).substr(12);
        if (d.empty() || (d[0] != '"' && d[0] != '\'')) return std::string(d);
        char tirnak = d[0];
        std::string o;
        for (size_t i = 1; i < d.size() && d[i] != tirnak; ++i) {
            if (tirnak == '"' && d[i] == '\\' && i + 1 < d.size()) ++i;
            o += d[i];
        }
        return o;
    }
    return {};
}

// The lock's folder: the user's runtime folder, else a private folder of ours under /tmp.
// A folder that someone else owns or can write into is not trusted.
std::string kilitKlasoru() {
    auto xdg = ortamDegeri("XDG_RUNTIME_DIR");
    if (!xdg.empty()) return xdg;
    std::string k = "/tmp/quorvin-" + std::to_string(::getuid());
    ::mkdir(k.c_str(), 0700);
    struct stat st {};
    if (::lstat(k.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
        return {};
    return k;
}
}  // namespace

void standartCiktiyaYaz(std::string_view metin) { tamYaz(STDOUT_FILENO, metin); }

namespace {

// A GTK message box in this process. Core links no toolkit: GTK is loaded when a box is due (it is
// already loaded when the embedded window ran). Only the main thread may run GTK; a box asked for
// elsewhere, or a machine without GTK, gets false.
bool gtkKutusu(const std::string& baslik, const std::string& metin) {
    if (::gettid() != ::getpid()) return false;
    // Kept for the process: the toolkit cannot be unloaded once initialised.
    static void* gtk = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!gtk) return false;
    auto bul = [](const char* ad) { return ::dlsym(gtk, ad); };
    using Baslat = int (*)(int*, char***);
    using Yeni = void* (*)(void*, int, int, int, const char*, ...);
    using Dugme = void* (*)(void*, const char*, int);
    using Baslik = void (*)(void*, const char*);
    using Calistir = int (*)(void*);
    using YokEt = void (*)(void*);
    using Bekleyen = int (*)();
    using Tur = int (*)(int);
    auto baslat = reinterpret_cast<Baslat>(bul("gtk_init_check"));
    auto yeni = reinterpret_cast<Yeni>(bul("gtk_message_dialog_new"));
    auto dugme = reinterpret_cast<Dugme>(bul("gtk_dialog_add_button"));
    auto baslikKoy = reinterpret_cast<Baslik>(bul("gtk_window_set_title"));
    auto calistir = reinterpret_cast<Calistir>(bul("gtk_dialog_run"));
    auto yokEt = reinterpret_cast<YokEt>(bul("gtk_widget_destroy"));
    auto bekleyen = reinterpret_cast<Bekleyen>(bul("gtk_events_pending"));
    auto tur = reinterpret_cast<Tur>(bul("gtk_main_iteration_do"));
    if (!baslat || !yeni || !dugme || !baslikKoy || !calistir || !yokEt || !bekleyen || !tur) return false;
    if (!baslat(nullptr, nullptr)) return false;
    constexpr int modal = 1, bilgi = 0, dugmesiz = 0, tamam = -5;  // GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, ...
    void* k = yeni(nullptr, modal, bilgi, dugmesiz, "%s", metin.c_str());
    if (!k) return false;
    dugme(k, "Tamam", tamam);
    baslikKoy(k, baslik.c_str());
    calistir(k);
    yokEt(k);
    // The destroyed box leaves the screen before the program goes on or ends.
    for (int i = 0; i < 200 && bekleyen(); ++i) tur(0);
    return true;
}

}  // namespace

void mesajKutusuGoster(std::string_view baslik, std::string_view metin) {
    if (!ortamDegeri("DISPLAY").empty() || !ortamDegeri("WAYLAND_DISPLAY").empty()) {
        std::string b(baslik), m(metin);
        if (gtkKutusu(b, m)) return;
        // Off the main thread: the toolkit's own box as a program of its own.
        SurecAyar zenity;
        zenity.program = "zenity";
        zenity.argumanlar = {"--info", "--no-markup", "--title=" + b, "--text=" + m};
        if (!yolundaBul(zenity.program).empty()) {
            auto s = komutCalistir(zenity);
            if (s && s->cikisKodu == 0) return;
        }
    }
    tamYaz(STDERR_FILENO, std::string(baslik) + ": " + std::string(metin) + "\n");
}

std::string isletimAdi() {
    static const std::string sonuc = [] {
        std::string ad;
        for (const char* yol : {"/etc/os-release", "/usr/lib/os-release"}) {
            if (auto m = dosyaOku(yol)) {
                ad = guzelAd(*m);
                break;
            }
        }
        return isletimAdiBicimle(ad, "Linux");
    }();
    return sonuc;
}

void bitis() {}

namespace {
std::atomic<bool> ornekBizde{false};
// The lock follows the data folder: a start with another "QUORVIN_VERI" is an instance of its
// own, so it never hands its request to a copy that does not watch that folder (and a test's
// data folder never meets the user's running program).
std::string ornekKilidi(const std::string& klasor) {
    std::string veri = veriKlasoru;
    if (char* gercek = ::realpath(veri.c_str(), nullptr)) {
        veri = gercek;
        std::free(gercek);
    }
    // A name, not a secret: FNV-1a over the path, so that a start does not load the crypto
    // library (several megabytes of the window's memory) to name a lock file.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : veri) h = (h ^ c) * 0x100000001b3ull;
    char ad[17];
    std::snprintf(ad, sizeof ad, "%016llx", static_cast<unsigned long long>(h));
    return klasor + "/quorvin-" + urun().Kod + "-" + ad + ".kilit";
}
}  // namespace

std::string tekOrnekAdi() {
    auto klasor = kilitKlasoru();
    return klasor.empty() ? std::string() : ornekKilidi(klasor);
}

bool baskaOrnekVar() {
    if (ornekBizde) return false;
    auto yol = tekOrnekAdi();
    if (yol.empty()) return false;
    Fd fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return false;
    // A shared lock is refused only while someone holds the exclusive one; ours goes at close.
    return ::flock(fd.al(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

namespace {
// The write end of the pipe from the signal handler to the watcher; -1 until it is set up.
std::atomic<int> sinyalYazma{-1};

void sinyalGeldi(int s) {
    // Async-signal-safe: one byte into a non-blocking pipe, errno kept for the interrupted code.
    int e = errno;
    unsigned char b = static_cast<unsigned char>(s);
    ssize_t r = ::write(sinyalYazma.load(), &b, 1);
    (void)r;
    errno = e;
}
}  // namespace

void kapanisIstegiIzle(std::function<void(int, std::stop_token)> kapat) {
    // A handler, not a blocked mask and sigwait: libraries start threads of their own (GLib's,
    // the web engine's) with every signal unblocked, and a signal sent to the process may land
    // on any of them.
    int u[2];
    if (::pipe2(u, O_CLOEXEC) != 0) return;
    Fd okuma(u[0]), yazma(u[1]);
    ::fcntl(yazma.al(), F_SETFL, O_NONBLOCK);
    const int yazmaUcu = yazma.al();
    // The watcher reads one byte a signal; a 0 (no signal has that number) is the stop of the task.
    bool basladi = arkaPlanda("kapanış sinyali izleyicisi",
                              [okuma = okuma.birak(), yazmaUcu, kapat = std::move(kapat)](std::stop_token dur) {
                                  Fd o(okuma);
                                  std::stop_callback uyandir(dur, [yazmaUcu] {
                                      unsigned char sifir = 0;
                                      ssize_t r = ::write(yazmaUcu, &sifir, 1);
                                      (void)r;
                                  });
                                  auto oku = [&] {
                                      unsigned char b = 0;
                                      ssize_t n;
                                      do n = ::read(o.al(), &b, 1);
                                      while (n < 0 && errno == EINTR);
                                      return n == 1 ? static_cast<int>(b) : 0;
                                  };
                                  int sinyal = oku();
                                  if (sinyal == 0) return;
                                  kapat(sinyal, dur);
                                  // Further requests while the first is under way change nothing.
                                  while (oku() != 0) {
                                  }
                              });
    if (!basladi) return;
    sinyalYazma = yazma.birak();  // kept for the life of the process
    struct sigaction sa {};
    sa.sa_handler = sinyalGeldi;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

bool tekOrnek() {
    auto yol = tekOrnekAdi();
    if (yol.empty()) return true;
    // Close-on-exec: a child that outlives us (an installer) must not keep the product locked.
    Fd fd(::open(yol.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return true;
    if (::flock(fd.al(), LOCK_EX | LOCK_NB) == 0) {
        // Kept for the life of the process: the kernel drops the lock when it ends.
        fd.birak();
        return ornekBizde = true;
    }
    return errno != EWOULDBLOCK;
}
