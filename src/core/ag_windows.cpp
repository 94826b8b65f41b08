#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "core/ag.hpp"
#include "core/bicim.hpp"
#include "core/tutamac_windows.hpp"
#include "core/windows_ic.hpp"

using agIc::Neden;

namespace {

std::string neden(int e) {
    Neden n = Neden::Diger;
    switch (e) {
        case WSAECONNREFUSED:
            n = Neden::Reddedildi;
            break;
        case WSAETIMEDOUT:
            n = Neden::ZamanAsimi;
            break;
        case WSAEADDRINUSE:
            n = Neden::AdresKullanimda;
            break;
        case WSAECONNRESET:
        case WSAECONNABORTED:
            n = Neden::Sifirlandi;
            break;
        case WSAESHUTDOWN:
        case WSAENOTCONN:
        case WSA_OPERATION_ABORTED:
            n = Neden::Kapandi;
            break;
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAEADDRNOTAVAIL:
            n = Neden::Ulasilamiyor;
            break;
        case WSAEACCES:
            n = Neden::Izin;
            break;
        default:
            break;
    }
    return agIc::nedenMetni(n, e, windowsIc::neden(static_cast<DWORD>(e)));
}

// Winsock is started once per process, on first use from whichever thread comes first.
HataVar agBaslat() {
    static const int sonuc = [] {
        WSADATA veri;
        return WSAStartup(MAKEWORD(2, 2), &veri);
    }();
    if (sonuc != 0) return hata("Windows soket katmanı başlatılamadı: %s", neden(sonuc));
    return std::nullopt;
}

Sonuc<sockaddr_in> adresCoz(const std::string& host, int port) {
    if (auto h = agBaslat()) return hataDon(*h);
    if (port < 0 || port > 65535) return hataDon(bicim("geçersiz port: %d", port));
    addrinfo ipucu{};
    ipucu.ai_family = AF_INET;
    ipucu.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    int r = ::getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), nullptr, &ipucu, &liste);
    if (r != 0 || !liste) return hataDon(bicim("adres çözülemedi: %s (%s)", host, neden(r)));
    sockaddr_in a{};
    std::memcpy(&a, liste->ai_addr, sizeof a);
    ::freeaddrinfo(liste);
    a.sin_port = htons(static_cast<u_short>(port));
    return a;
}

// Overlapped (so that reads can wait with a deadline and be cancelled) and not inherited by
// child processes (an inherited listener would keep its port busy after we close it).
SOCKET yeniSoket() {
    SOCKET s =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && ::WSAGetLastError() == WSAEINVAL) {
        s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (s != INVALID_SOCKET) ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    return s;
}

void gecikmesiz(SOCKET s) {
    BOOL bir = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bir), sizeof bir);
}

SOCKET soketi(long long t) { return static_cast<SOCKET>(t); }

}  // namespace

// ---- Soket --------------------------------------------------------------------

bool agIc::soketKapat(long long t) noexcept { return windowsIc::soketKapat(static_cast<SOCKET>(t)); }

// Every read is an overlapped WSARecv waited on with the deadline: a plain recv can neither
// time out nor be woken by shutdown() under Wine, while a pending overlapped read is ended
// by CancelIoEx, both at the deadline and from kes().
Sonuc<size_t> Soket::oku(char* tampon, size_t n, std::optional<AnZamani> sonAn) {
    if (!gecerli()) return hataDon("soket açık değil");
    if (kesildi) return size_t{0};
    if (n == 0) return size_t{0};
    SOCKET s = soketi(tutamac.al());
    NesneTutamaci olay(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!olay.gecerli()) return hataDon(bicim("soketten okunamadı: %s", windowsIc::sonNeden()));
    WSAOVERLAPPED ov{};
    ov.hEvent = olay.al();
    WSABUF tb{static_cast<ULONG>(n > ULONG_MAX ? ULONG_MAX : n), tampon};
    DWORD alinan = 0, bayrak = 0;
    if (::WSARecv(s, &tb, 1, &alinan, &bayrak, &ov, nullptr) == 0) return static_cast<size_t>(alinan);
    int e = ::WSAGetLastError();
    if (e != WSA_IO_PENDING) {
        if (kesildi) return size_t{0};
        return hataDon(bicim("soketten okunamadı: %s", neden(e)));
    }
    int kalan = agIc::kalanMs(sonAn);
    DWORD w = ::WaitForSingleObject(olay.al(), kalan < 0 ? INFINITE : static_cast<DWORD>(kalan));
    if (w != WAIT_OBJECT_0) ::CancelIoEx(reinterpret_cast<HANDLE>(s), &ov);
    // Waits for the read to settle: it may have completed just before the cancel took.
    if (::WSAGetOverlappedResult(s, &ov, &alinan, TRUE, &bayrak)) return static_cast<size_t>(alinan);
    e = ::WSAGetLastError();
    if (kesildi) return size_t{0};
    if (w == WAIT_TIMEOUT && e == WSA_OPERATION_ABORTED) return hataDon(agZamanAsimi());
    return hataDon(bicim("soketten okunamadı: %s", neden(e)));
}

HataVar Soket::hepsiniYaz(std::string_view veri, std::optional<AnZamani> sonAn) {
    if (!gecerli()) return Hata("soket açık değil");
    SOCKET s = soketi(tutamac.al());
    if (!sonAn) {
        while (!veri.empty()) {
            int parca = veri.size() > (1u << 30) ? (1 << 30) : static_cast<int>(veri.size());
            int k = ::send(s, veri.data(), parca, 0);
            if (k == SOCKET_ERROR) {
                int e = ::WSAGetLastError();
                return hata("sokete yazılamadı: %s", kesildi ? std::string("bağlantı kesildi") : neden(e));
            }
            veri.remove_prefix(static_cast<size_t>(k));
        }
        return std::nullopt;
    }
    // With a deadline the send is overlapped and cancelled when the time is up, as a read is.
    NesneTutamaci olay(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!olay.gecerli()) return hata("sokete yazılamadı: %s", windowsIc::sonNeden());
    while (!veri.empty()) {
        if (kesildi) return Hata("sokete yazılamadı: bağlantı kesildi");
        ::ResetEvent(olay.al());
        WSAOVERLAPPED ov{};
        ov.hEvent = olay.al();
        ULONG parca = veri.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(veri.size());
        WSABUF tb{parca, const_cast<char*>(veri.data())};
        DWORD giden = 0, bayrak = 0;
        if (::WSASend(s, &tb, 1, &giden, 0, &ov, nullptr) != 0) {
            int e = ::WSAGetLastError();
            if (e != WSA_IO_PENDING)
                return hata("sokete yazılamadı: %s", kesildi ? std::string("bağlantı kesildi") : neden(e));
            int kalan = agIc::kalanMs(sonAn);
            DWORD w = ::WaitForSingleObject(olay.al(), kalan < 0 ? INFINITE : static_cast<DWORD>(kalan));
            if (w != WAIT_OBJECT_0) ::CancelIoEx(reinterpret_cast<HANDLE>(s), &ov);
            if (!::WSAGetOverlappedResult(s, &ov, &giden, TRUE, &bayrak)) {
                e = ::WSAGetLastError();
                if (w == WAIT_TIMEOUT && e == WSA_OPERATION_ABORTED) return agZamanAsimi();
                return hata("sokete yazılamadı: %s", kesildi ? std::string("bağlantı kesildi") : neden(e));
            }
        }
        veri.remove_prefix(giden);
    }
    return std::nullopt;
}

void Soket::kes() {
    if (!gecerli()) return;
    kesildi = true;
    SOCKET s = soketi(tutamac.al());
    // shutdown() alone does not wake a blocked call in another thread (Wine); cancelling every
    // pending operation on the socket does. A read that starts after the shutdown fails at once.
    ::shutdown(s, SD_BOTH);
    ::CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
}

// ---- Dinleyici ----------------------------------------------------------------

// The listener reports connections through an event (WSAEventSelect); kabul() waits on it
// together with a manual-reset stop event that kapat() sets, so a kapat() that comes just
// before the wait is not lost. The socket is closed only when no kabul() is running, so that
// no thread waits on a handle value the system may already have reused.
struct Dinleyici::Ic {
    SoketTutamaci s;
    NesneTutamaci agOlayi;
    NesneTutamaci dur;
    std::mutex kilit;
    bool kapali = false;
    int aktif = 0;

    void soketiKapat() { s.kapat(); }
};

Sonuc<Dinleyici> Dinleyici::dinle(const std::string& host, int port) {
    auto adres = adresCoz(host, port);
    if (!adres) return std::unexpected(adres.error());
    auto hataMetni = [&](int e) { return bicim("%s:%d dinlenemedi: %s", host, port, neden(e)); };
    auto ic = std::make_shared<Ic>();
    ic->s.sifirla(yeniSoket());
    if (!ic->s) return hataDon(hataMetni(::WSAGetLastError()));
    // Without exclusive use another program could bind the same port beside us and take our
    // connections (Windows lets SO_REUSEADDR steal a port).
    BOOL bir = TRUE;
    ::setsockopt(ic->s.al(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&bir), sizeof bir);
    if (::bind(ic->s.al(), reinterpret_cast<const sockaddr*>(&*adres), sizeof *adres) != 0 ||
        ::listen(ic->s.al(), SOMAXCONN) != 0)
        return hataDon(hataMetni(::WSAGetLastError()));
    sockaddr_in gercek{};
    int uz = sizeof gercek;
    if (::getsockname(ic->s.al(), reinterpret_cast<sockaddr*>(&gercek), &uz) != 0)
        return hataDon(hataMetni(::WSAGetLastError()));
    ic->agOlayi.sifirla(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ic->dur.sifirla(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ic->agOlayi.gecerli() || !ic->dur.gecerli())
        return hataDon(bicim("%s:%d dinlenemedi: %s", host, port, windowsIc::sonNeden()));
    if (::WSAEventSelect(ic->s.al(), ic->agOlayi.al(), FD_ACCEPT) != 0) return hataDon(hataMetni(::WSAGetLastError()));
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
            if (::WaitForSingleObject(i.dur.al(), 0) == WAIT_OBJECT_0) return hataDon("dinleyici kapatıldı");
            SOCKET c = ::accept(i.s.al(), nullptr, nullptr);
            if (c != INVALID_SOCKET) {
                // The new socket inherits the listener's event selection and non-blocking mode.
                ::WSAEventSelect(c, nullptr, 0);
                u_long sifir = 0;
                ::ioctlsocket(c, FIONBIO, &sifir);
                ::SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
                gecikmesiz(c);
                return Soket(static_cast<long long>(c));
            }
            int e = ::WSAGetLastError();
            if (e == WSAECONNRESET) continue;  // the peer gave up before we came to it
            if (e != WSAEWOULDBLOCK) return hataDon(bicim("bağlantı kabul edilemedi: %s", neden(e)));
            HANDLE bekle[2] = {i.dur.al(), i.agOlayi.al()};
            // Bounded: Wine can drop an FD_ACCEPT notification (connections were seen waiting in
            // the backlog with the event never set); a periodic accept() takes them all the same.
            DWORD w = ::WaitForMultipleObjects(2, bekle, FALSE, 200);
            if (w == WAIT_TIMEOUT) continue;
            if (w == WAIT_OBJECT_0) return hataDon("dinleyici kapatıldı");
            if (w != WAIT_OBJECT_0 + 1) return hataDon(bicim("bağlantı kabul edilemedi: %s", windowsIc::sonNeden()));
            WSANETWORKEVENTS olaylar;
            ::WSAEnumNetworkEvents(i.s.al(), i.agOlayi.al(), &olaylar);  // resets the event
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
        ::SetEvent(ic->dur.al());
    }
    if (ic->aktif == 0) ic->soketiKapat();
}

// ---- baglan -------------------------------------------------------------------

Sonuc<Soket> baglan(const std::string& host, int port, Sure zamanAsimi) {
    auto adres = adresCoz(host, port);
    if (!adres) return std::unexpected(adres.error());
    auto hataMetni = [&](const std::string& n) { return bicim("bağlantı kurulamadı: %s:%d: %s", host, port, n); };
    SOCKET c = yeniSoket();
    if (c == INVALID_SOCKET) return hataDon(hataMetni(neden(::WSAGetLastError())));
    Soket s(static_cast<long long>(c));
    auto sonAn = std::chrono::steady_clock::now() + zamanAsimi;
    u_long bir = 1;
    ::ioctlsocket(c, FIONBIO, &bir);
    if (::connect(c, reinterpret_cast<const sockaddr*>(&*adres), sizeof *adres) != 0) {
        int e = ::WSAGetLastError();
        if (e != WSAEWOULDBLOCK) return hataDon(hataMetni(neden(e)));
        // select, not WSAPoll: older Windows versions do not report a failed connect to WSAPoll.
        fd_set yazma, hatali;
        FD_ZERO(&yazma);
        FD_ZERO(&hatali);
        FD_SET(c, &yazma);
        FD_SET(c, &hatali);
        int kalan = agIc::kalanMs(sonAn);
        timeval tv{kalan / 1000, (kalan % 1000) * 1000};
        int r = ::select(0, nullptr, &yazma, &hatali, &tv);
        if (r == SOCKET_ERROR) return hataDon(hataMetni(neden(::WSAGetLastError())));
        if (r == 0) return hataDon(Hata(hataMetni("zaman aşımı"), agZamanAsimi().kimlik));
        int hataKodu = 0;
        int uz = sizeof hataKodu;
        if (::getsockopt(c, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&hataKodu), &uz) != 0)
            hataKodu = ::WSAGetLastError();
        if (hataKodu == 0 && FD_ISSET(c, &hatali)) hataKodu = WSAECONNREFUSED;
        if (hataKodu != 0) return hataDon(hataMetni(neden(hataKodu)));
    }
    u_long sifir = 0;
    ::ioctlsocket(c, FIONBIO, &sifir);
    gecikmesiz(c);
    return s;
}
