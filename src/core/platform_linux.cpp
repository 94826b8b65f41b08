#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/platform_ic.hpp"
#include "core/tutamac_linux.hpp"
#include "core/urun.hpp"

std::vector<std::string> komutSatiri() {
    // /proc/self/cmdline holds the arguments as the process got them, NUL-separated.
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string hepsi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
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

void mesajKutusuGoster(std::string_view baslik, std::string_view metin) {
    if (!ortamDegeri("DISPLAY").empty() || !ortamDegeri("WAYLAND_DISPLAY").empty()) {
        std::string b(baslik), m(metin);
        auto komut = [](std::string program, std::vector<std::string> argumanlar) {
            SurecAyar a;
            a.program = std::move(program);
            a.argumanlar = std::move(argumanlar);
            return a;
        };
        auto zenity = komut("zenity", {"--info", "--no-markup", "--title=" + b, "--text=" + m});
        auto kdialog = komut("kdialog", {"--title", b, "--msgbox", m});
        // xmessage reads the text from standard input, so a text starting with "-" is no option.
        auto xmessage = komut("xmessage", {"-center", "-title", b, "-file", "-"});
        xmessage.girdi = m;
        for (auto* a : {&zenity, &kdialog, &xmessage}) {
            if (yolundaBul(a->program).empty()) continue;
            auto s = komutCalistir(*a);
            if (s && s->cikisKodu == 0) return;
            break;  // it ran but could not show the box: say it on standard error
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
std::string ornekKilidi(const std::string& klasor) { return klasor + "/quorvin-" + urun().Kod + ".kilit"; }
}  // namespace

bool baskaOrnekVar() {
    if (ornekBizde) return false;
    auto klasor = kilitKlasoru();
    if (klasor.empty()) return false;
    Fd fd(::open(ornekKilidi(klasor).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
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
    auto klasor = kilitKlasoru();
    if (klasor.empty()) return true;
    std::string yol = ornekKilidi(klasor);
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
