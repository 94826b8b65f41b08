#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/ag.hpp"
#include "core/bicim.hpp"
#include "core/linux_ic.hpp"
#include "core/tutamac_linux.hpp"

using agIc::Neden;

namespace {

std::string neden(int e) {
    Neden n = Neden::Diger;
    switch (e) {
        case ECONNREFUSED:
            n = Neden::Reddedildi;
            break;
        case ETIMEDOUT:
            n = Neden::ZamanAsimi;
            break;
        case EADDRINUSE:
            n = Neden::AdresKullanimda;
            break;
        case ECONNRESET:
            n = Neden::Sifirlandi;
            break;
        case EPIPE:
        case ENOTCONN:
        case ESHUTDOWN:
            n = Neden::Kapandi;
            break;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EADDRNOTAVAIL:
            n = Neden::Ulasilamiyor;
            break;
        case EACCES:
        case EPERM:
            n = Neden::Izin;
            break;
        default:
            break;
    }
    return agIc::nedenMetni(n, e, linuxIc::neden(e));
}

Sonuc<sockaddr_in> adresCoz(const std::string& host, int port) {
    if (port < 0 || port > 65535) return hataDon(bicim("geçersiz port: %d", port));
    addrinfo ipucu{};
    ipucu.ai_family = AF_INET;
    ipucu.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    int r = ::getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), nullptr, &ipucu, &liste);
    if (r != 0 || !liste) return hataDon(bicim("adres çözülemedi: %s (%s)", host, gai_strerror(r)));
    sockaddr_in a{};
    std::memcpy(&a, liste->ai_addr, sizeof a);
    ::freeaddrinfo(liste);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

void gecikmesiz(int fd) {
    // Small request and answer writes must not wait for the peer's delayed acknowledgement.
    int bir = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &bir, sizeof bir);
}

}  // namespace

// ---- Soket --------------------------------------------------------------------

bool agIc::soketKapat(long long t) noexcept { return linuxIc::fdKapat(static_cast<int>(t)); }

Sonuc<size_t> Soket::oku(char* tampon, size_t n, std::optional<AnZamani> sonAn) {
    if (!gecerli()) return hataDon("soket açık değil");
    int fd = static_cast<int>(tutamac.al());
    for (;;) {
        if (kesildi) return size_t{0};
        if (sonAn) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, agIc::kalanMs(sonAn));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return hataDon(bicim("soketten okunamadı: %s", neden(errno)));
            if (r == 0) return hataDon(agZamanAsimi());
        }
        ssize_t k = ::recv(fd, tampon, n, 0);
        if (k >= 0) return static_cast<size_t>(k);
        if (errno == EINTR) continue;
        if (kesildi) return size_t{0};
        return hataDon(bicim("soketten okunamadı: %s", neden(errno)));
    }
}

HataVar Soket::hepsiniYaz(std::string_view veri, std::optional<AnZamani> sonAn) {
    if (!gecerli()) return Hata("soket açık değil");
    int fd = static_cast<int>(tutamac.al());
    // The socket's buffer nearly always has room for an answer: the wait comes only after a send
    // that found it full, so an answer costs one call, not two.
    bool dolu = false;
    while (!veri.empty()) {
        if (sonAn && dolu) {
            // A peer that never reads must not hold the writer past its deadline.
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, agIc::kalanMs(sonAn));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return hata("sokete yazılamadı: %s", neden(errno));
            if (r == 0) return agZamanAsimi();
        }
        // MSG_NOSIGNAL: a closed peer is an error value, never SIGPIPE. With a deadline the send
        // takes what fits now, so that it cannot block past it.
        ssize_t k = ::send(fd, veri.data(), veri.size(), MSG_NOSIGNAL | (sonAn ? MSG_DONTWAIT : 0));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && sonAn && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            dolu = true;
            continue;
        }
        if (k < 0) return hata("sokete yazılamadı: %s", kesildi ? std::string("bağlantı kesildi") : neden(errno));
        dolu = static_cast<size_t>(k) < veri.size();
        veri.remove_prefix(static_cast<size_t>(k));
    }
    return std::nullopt;
}

void Soket::kes() {
    if (!gecerli()) return;
    kesildi = true;
    ::shutdown(static_cast<int>(tutamac.al()), SHUT_RDWR);
}

// ---- Dinleyici ----------------------------------------------------------------

// The listener is non-blocking and waited on with poll together with a pipe: kapat() writes
// one byte that is never read, so every waiting and later kabul() sees the pipe readable.
// The socket itself is closed only when no kabul() is running, so that no thread polls a
// descriptor number that the system may already have handed out again.
struct Dinleyici::Ic {
    Fd fd;
    Fd boru[2];
    std::mutex kilit;
    bool kapali = false;
    int aktif = 0;

    void soketiKapat() { fd.kapat(); }
};

Sonuc<Dinleyici> Dinleyici::dinle(const std::string& host, int port) {
    auto adres = adresCoz(host, port);
    if (!adres) return std::unexpected(adres.error());
    auto ic = std::make_shared<Ic>();
    ic->fd.sifirla(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!ic->fd) return hataDon(bicim("%s:%d dinlenemedi: %s", host, port, neden(errno)));
    // A restarted server must get its fixed port back while old connections sit in TIME_WAIT.
    int bir = 1;
    ::setsockopt(ic->fd.al(), SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
    if (::bind(ic->fd.al(), reinterpret_cast<sockaddr*>(&*adres), sizeof *adres) != 0 ||
        ::listen(ic->fd.al(), SOMAXCONN) != 0)
        return hataDon(bicim("%s:%d dinlenemedi: %s", host, port, neden(errno)));
    sockaddr_in gercek{};
    socklen_t uz = sizeof gercek;
    if (::getsockname(ic->fd.al(), reinterpret_cast<sockaddr*>(&gercek), &uz) != 0)
        return hataDon(bicim("%s:%d dinlenemedi: %s", host, port, neden(errno)));
    int boru[2];
    if (::pipe2(boru, O_CLOEXEC | O_NONBLOCK) != 0)
        return hataDon(bicim("%s:%d dinlenemedi: %s", host, port, neden(errno)));
    ic->boru[0].sifirla(boru[0]);
    ic->boru[1].sifirla(boru[1]);
    Dinleyici d;
    d.port_ = ntohs(gercek.sin_port);
    d.ic = std::move(ic);
    return d;
}

Sonuc<Soket> Dinleyici::kabul() {
    if (!ic) return hataDon("dinleyici kapatıldı");
    Ic& i = *ic;
    {
        std::lock_guard k(i.kilit);
        if (i.kapali) return hataDon("dinleyici kapatıldı");
        ++i.aktif;
    }
    auto sonuc = [&]() -> Sonuc<Soket> {
        for (;;) {
            pollfd p[2] = {{i.fd.al(), POLLIN, 0}, {i.boru[0].al(), POLLIN, 0}};
            int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return hataDon(bicim("bağlantı kabul edilemedi: %s", neden(errno)));
            if (p[1].revents) return hataDon("dinleyici kapatıldı");
            int s = ::accept4(i.fd.al(), nullptr, nullptr, SOCK_CLOEXEC);
            if (s >= 0) {
                gecikmesiz(s);
                return Soket(s);
            }
            // Another thread took it, or the peer gave up before we came to it.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: do not spin on a connection we cannot take.
                ::poll(nullptr, 0, 50);
                continue;
            }
            return hataDon(bicim("bağlantı kabul edilemedi: %s", neden(errno)));
        }
    }();
    std::lock_guard k(i.kilit);
    if (--i.aktif == 0 && i.kapali) i.soketiKapat();
    return sonuc;
}

void Dinleyici::kapat() {
    if (!ic) return;
    std::lock_guard k(ic->kilit);
    if (!ic->kapali) {
        ic->kapali = true;
        char b = 1;
        [[maybe_unused]] auto r = ::write(ic->boru[1].al(), &b, 1);
    }
    if (ic->aktif == 0) ic->soketiKapat();
}

// ---- baglan -------------------------------------------------------------------

Sonuc<Soket> baglan(const std::string& host, int port, Sure zamanAsimi) {
    auto adres = adresCoz(host, port);
    if (!adres) return std::unexpected(adres.error());
    auto hataMetni = [&](const std::string& n) { return bicim("bağlantı kurulamadı: %s:%d: %s", host, port, n); };
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return hataDon(hataMetni(neden(errno)));
    Soket s(fd);
    auto sonAn = std::chrono::steady_clock::now() + zamanAsimi;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&*adres), sizeof *adres) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) return hataDon(hataMetni(neden(errno)));
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, agIc::kalanMs(sonAn));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return hataDon(hataMetni(neden(errno)));
            if (r == 0) return hataDon(Hata(hataMetni("zaman aşımı"), agZamanAsimi().kimlik));
            break;
        }
        int hataKodu = 0;
        socklen_t uz = sizeof hataKodu;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &hataKodu, &uz) != 0) hataKodu = errno;
        if (hataKodu != 0) return hataDon(hataMetni(neden(hataKodu)));
    }
    int bayrak = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, bayrak & ~O_NONBLOCK);
    gecikmesiz(fd);
    return s;
}
