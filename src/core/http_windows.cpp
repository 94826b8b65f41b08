#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/bicim.hpp"
#include "core/gorev.hpp"
#include "core/http.hpp"
#include "core/metin.hpp"
#include "core/tutamac_windows.hpp"
#include "core/windows_ic.hpp"

using windowsIc::genis;

// WinHTTP runs in asynchronous mode: a synchronous call cannot be bounded (under Wine the
// receive timeout does not cover the wait for the response headers, and closing the handle
// from another thread does not wake the call). Every step is started here and completes in
// the status callback; the caller waits for it until the overall deadline and, when that
// passes or a receiver aborts, closes the request handle, which cancels what is pending.

namespace {

constexpr DWORD tamponBoyu = 65536;
using Saat = std::chrono::steady_clock;

// What WinHTTP may touch while an operation is pending. It is owned jointly by the caller and
// the request handle; the handle's share is dropped at its HANDLE_CLOSING notification, so a
// call that gives up at its deadline never leaves WinHTTP writing into freed memory.
struct baglam {
    std::mutex kilit;
    std::condition_variable kosul;
    bool bitti = false;       // the pending step completed
    DWORD deger = 0;          // bytes available or read
    DWORD hataKodu = 0;       // of a REQUEST_ERROR
    DWORD guvenlik = 0;       // flags of a SECURE_FAILURE
    bool kapandi = false;     // HANDLE_CLOSING came
    bool durduruldu = false;  // the calling task was asked to stop
    std::string govde;        // the request body, sent from here
    std::vector<char> tampon = std::vector<char>(tamponBoyu);

    void bitir(DWORD d, DWORD h) {
        std::lock_guard k(kilit);
        bitti = true;
        deger = d;
        hataKodu = h;
        kosul.notify_all();
    }
};

using Sahip = std::shared_ptr<baglam>;

void CALLBACK geriCagri(HINTERNET, DWORD_PTR icerik, DWORD durum, LPVOID bilgi, DWORD uzunluk) {
    // The session and connection handles carry no context.
    if (!icerik) return;
    auto* sahip = reinterpret_cast<Sahip*>(icerik);
    baglam& b = **sahip;
    switch (durum) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            b.bitir(0, 0);
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            b.bitir(bilgi ? *static_cast<DWORD*>(bilgi) : 0, 0);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            b.bitir(uzunluk, 0);
            break;
        case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE: {
            std::lock_guard k(b.kilit);
            if (bilgi) b.guvenlik = *static_cast<DWORD*>(bilgi);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            auto* r = static_cast<WINHTTP_ASYNC_RESULT*>(bilgi);
            b.bitir(0, r && r->dwError ? r->dwError : ERROR_WINHTTP_INTERNAL_ERROR);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
            {
                std::lock_guard k(b.kilit);
                b.kapandi = true;
                b.kosul.notify_all();
            }
            delete sahip;  // the last notification of the handle
            break;
        }
        default:
            break;
    }
}

std::string winhttpNedeni(DWORD kod) {
    std::string metin;
    if (kod >= WINHTTP_ERROR_BASE && kod <= WINHTTP_ERROR_LAST) {
        wchar_t* t = nullptr;
        DWORD n =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), kod, 0, reinterpret_cast<LPWSTR>(&t), 0, nullptr);
        if (n && t) metin = kirp(windowsIc::dar(std::wstring_view(t, n)));
        if (t) LocalFree(t);
    } else {
        metin = windowsIc::neden(kod);
    }
    if (metin.empty()) {
        // Wine's winhttp.dll has no message texts.
        switch (kod) {
            case ERROR_WINHTTP_CANNOT_CONNECT:
                metin = "sunucuya bağlanılamadı";
                break;
            case ERROR_WINHTTP_NAME_NOT_RESOLVED:
                metin = "sunucu adı bulunamadı";
                break;
            case ERROR_WINHTTP_TIMEOUT:
                metin = "zaman aşımı";
                break;
            case ERROR_WINHTTP_CONNECTION_ERROR:
                metin = "bağlantı koptu";
                break;
            case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
                metin = "sunucunun yanıtı geçersiz";
                break;
            case ERROR_WINHTTP_REDIRECT_FAILED:
                metin = "yönlendirme sınırı aşıldı ya da yönlendirme geçersiz";
                break;
            case ERROR_WINHTTP_SECURE_FAILURE:
                metin = "sunucunun sertifikası ya da güvenli kanal kabul edilmedi";
                break;
            default:
                metin = "WinHTTP hatası";
                break;
        }
    }
    return bicim("%s (%d)", metin, static_cast<long long>(kod));
}

httpIc::Tur turu(DWORD kod, bool yanitGeldi) {
    switch (kod) {
        case ERROR_WINHTTP_TIMEOUT:
        case WSAETIMEDOUT:
            return httpIc::Tur::ZamanAsimi;
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return httpIc::Tur::Baglanti;
        case ERROR_WINHTTP_CONNECTION_ERROR:
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return yanitGeldi ? httpIc::Tur::Yarida : httpIc::Tur::Baglanti;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return httpIc::Tur::Ad;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
            return httpIc::Tur::Guvenli;
        case ERROR_WINHTTP_REDIRECT_FAILED:
            return httpIc::Tur::Yonlendirme;
        default:
            return yanitGeldi ? httpIc::Tur::Yarida : httpIc::Tur::Diger;
    }
}

bool geriDonus(const std::wstring& host) {
    return host == L"localhost" || host == L"::1" || host == L"[::1]" || host.rfind(L"127.", 0) == 0;
}

// One request in flight: starts each step and waits for its completion until the deadline.
class cagri {
public:
    cagri(const HttpIstek& i) : istek(i), sonAn(Saat::now() + i.zamanAsimi), b(std::make_shared<baglam>()) {}
    ~cagri() { istegiKapat(std::chrono::milliseconds(500)); }

    Sonuc<HttpYanit> calistir(const BaslikAlici& basAlici, const GovdeAlici& govdeAlici);

private:
    struct Adres {
        std::wstring host, hedef;
        INTERNET_PORT port = 0;
        bool guvenli = false;
    };

    Sonuc<Adres> adresiAyir();
    HataVar oturumAc(const Adres& a);
    HataVar istegiAc(const Adres& a);
    HataVar istegiAyarla();
    HataVar gonderVeYanitiBekle();
    HataVar basiOku(HttpYanit& yanit);
    HataVar govdeyiOku(HttpYanit& yanit, const GovdeAlici& govdeAlici, long long& toplam);

    // WinHTTP's own limits only make its workers give up eventually; the deadline is ours.
    int sinir() const { return static_cast<int>(std::clamp<long long>(istek.zamanAsimi.count(), 1, 0x7fffffff)); }
    // Waits for the step started last; the error of a failed or late step.
    HataVar bekle() {
        DWORD kod;
        {
            // A stop of the calling task ends the wait; closing the request then cancels the step.
            std::stop_callback dur(durdurma, [b = b] {
                std::lock_guard k(b->kilit);
                b->durduruldu = true;
                b->kosul.notify_all();
            });
            std::unique_lock k(b->kilit);
            if (!b->kosul.wait_until(k, sonAn, [&] { return b->bitti || b->durduruldu; })) return zamanAsimi();
            if (b->durduruldu) return Hata("iptal edildi");
            kod = b->hataKodu;
        }
        if (kod) return sistemHatasi(kod);
        return std::nullopt;
    }
    // Call before starting a step: its completion may come before the starting call returns.
    void adimBasla() {
        std::lock_guard k(b->kilit);
        b->bitti = false;
        b->deger = 0;
        b->hataKodu = 0;
    }
    DWORD deger() {
        std::lock_guard k(b->kilit);
        return b->deger;
    }
    Hata zamanAsimi() { return Hata(httpIc::hataMetni(httpIc::Tur::ZamanAsimi, "WinHTTP", istek.zamanAsimi)); }
    Hata sistemHatasi(DWORD kod) {
        std::string ayrinti = winhttpNedeni(kod);
        DWORD guvenlik;
        {
            std::lock_guard k(b->kilit);
            guvenlik = b->guvenlik;
        }
        if (guvenlik) ayrinti += bicim(", güvenlik bayrakları %d", static_cast<long long>(guvenlik));
        return Hata(httpIc::hataMetni(turu(kod, yanitGeldi), ayrinti, istek.zamanAsimi));
    }
    // Closing cancels what is pending; HANDLE_CLOSING then comes once WinHTTP is done with
    // the request. A late one is not waited for past `sure`: the shared record outlives us.
    void istegiKapat(std::chrono::milliseconds sure) {
        if (!istekH) return;
        istekH.kapat();
        if (!baglamVerildi) return;
        std::unique_lock k(b->kilit);
        b->kosul.wait_for(k, sure, [&] { return b->kapandi; });
    }

    const HttpIstek& istek;
    Saat::time_point sonAn;
    std::stop_token durdurma = gorevDurdurmasi();
    Sahip b;
    WinHttpTutamaci oturum, baglanti, istekH;
    DWORD_PTR icerik = 0;  // the request handle's share of `b`, once given
    bool baglamVerildi = false;
    bool yanitGeldi = false;
};

auto cagri::adresiAyir() -> Sonuc<Adres> {
    std::wstring url = genis(istek.url);
    URL_COMPONENTS p{};
    p.dwStructSize = sizeof p;
    p.dwHostNameLength = static_cast<DWORD>(-1);
    p.dwUrlPathLength = static_cast<DWORD>(-1);
    p.dwExtraInfoLength = static_cast<DWORD>(-1);
    p.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &p) || p.dwHostNameLength == 0)
        return hataDon(bicim("geçersiz adres: %s", istek.url));
    Adres a;
    a.host.assign(p.lpszHostName, p.dwHostNameLength);
    a.hedef = p.dwUrlPathLength ? std::wstring(p.lpszUrlPath, p.dwUrlPathLength) : std::wstring(L"/");
    if (p.dwExtraInfoLength) {
        std::wstring ek(p.lpszExtraInfo, p.dwExtraInfoLength);
        a.hedef += ek.substr(0, ek.find(L'#'));  // the fragment stays with the client
    }
    a.port = p.nPort;
    a.guvenli = p.nScheme == INTERNET_SCHEME_HTTPS;
    return a;
}

HataVar cagri::oturumAc(const Adres& a) {
    std::wstring ajan = genis(httpIc::kullaniciAraci());
    // Loopback never goes through a proxy.
    DWORD erisim = geriDonus(a.host) ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    oturum.sifirla(
        WinHttpOpen(ajan.c_str(), erisim, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!oturum) return sistemHatasi(GetLastError());
    if (WinHttpSetStatusCallback(oturum.al(), geriCagri, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK)
        return sistemHatasi(GetLastError());
    int s = sinir();
    WinHttpSetTimeouts(oturum.al(), s, s, s, s);
    if (a.guvenli) {
        DWORD protokoller = 0x2000 /* TLS 1.3 */ | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        if (!WinHttpSetOption(oturum.al(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protokoller, sizeof protokoller)) {
            protokoller = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            WinHttpSetOption(oturum.al(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protokoller, sizeof protokoller);
        }
    }
    return std::nullopt;
}

HataVar cagri::istegiAc(const Adres& a) {
    baglanti.sifirla(WinHttpConnect(oturum.al(), a.host.c_str(), a.port, 0));
    if (!baglanti) return sistemHatasi(GetLastError());
    std::wstring yontem = genis(istek.yontem.empty() ? std::string("GET") : istek.yontem);
    istekH.sifirla(WinHttpOpenRequest(baglanti.al(), yontem.c_str(), a.hedef.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, a.guvenli ? WINHTTP_FLAG_SECURE : 0));
    if (!istekH) return sistemHatasi(GetLastError());

    auto* sahip = new Sahip(b);
    DWORD_PTR verilen = reinterpret_cast<DWORD_PTR>(sahip);
    if (!WinHttpSetOption(istekH.al(), WINHTTP_OPTION_CONTEXT_VALUE, &verilen, sizeof verilen)) {
        DWORD e = GetLastError();
        delete sahip;
        return sistemHatasi(e);
    }
    icerik = verilen;
    baglamVerildi = true;
    return std::nullopt;
}

HataVar cagri::istegiAyarla() {
    // Every call has a session of its own, so a kept-alive connection would only serve the
    // redirects of this call; and Wine pools idle connections for the whole process, where a
    // later call could pick one that the server has closed meanwhile.
    DWORD ozellik = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(istekH.al(), WINHTTP_OPTION_DISABLE_FEATURE, &ozellik, sizeof ozellik);
    DWORD yanitSiniri = static_cast<DWORD>(sinir());
    WinHttpSetOption(istekH.al(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &yanitSiniri, sizeof yanitSiniri);
    // Redirects are followed in http.cpp, with the same rules on both systems.
    DWORD ilke = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(istekH.al(), WINHTTP_OPTION_REDIRECT_POLICY, &ilke, sizeof ilke);
    for (auto& [ad, deger] : istek.basliklar) {
        std::wstring satir = genis(ad + ": " + deger);
        if (!WinHttpAddRequestHeaders(istekH.al(), satir.c_str(), static_cast<DWORD>(satir.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return Hata(bicim("geçersiz istek başlığı: %s", ad));
    }
    return std::nullopt;
}

HataVar cagri::gonderVeYanitiBekle() {
    b->govde = istek.govde;
    DWORD govdeBoyu = static_cast<DWORD>(b->govde.size());
    adimBasla();
    if (!WinHttpSendRequest(istekH.al(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            govdeBoyu ? b->govde.data() : WINHTTP_NO_REQUEST_DATA, govdeBoyu, govdeBoyu, icerik))
        return sistemHatasi(GetLastError());
    if (auto h = bekle()) return h;

    adimBasla();
    if (!WinHttpReceiveResponse(istekH.al(), nullptr)) return sistemHatasi(GetLastError());
    if (auto h = bekle()) return h;
    yanitGeldi = true;
    return std::nullopt;
}

HataVar cagri::basiOku(HttpYanit& yanit) {
    DWORD durum = 0, boy = sizeof durum;
    if (!WinHttpQueryHeaders(istekH.al(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &durum, &boy, WINHTTP_NO_HEADER_INDEX))
        return sistemHatasi(GetLastError());
    yanit.durum = static_cast<int>(durum);
    boy = 0;
    WinHttpQueryHeaders(istekH.al(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &boy, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && boy > 0) {
        std::wstring ham(boy / sizeof(wchar_t) + 1, L'\0');
        if (WinHttpQueryHeaders(istekH.al(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, ham.data(),
                                &boy, WINHTTP_NO_HEADER_INDEX)) {
            ham.resize(boy / sizeof(wchar_t));
            auto satirlar = bol(windowsIc::dar(ham), '\n');
            // The first line is the status line.
            for (size_t k = 1; k < satirlar.size(); ++k) httpIc::baslikSatiri(satirlar[k], yanit.basliklar);
        }
    }
    return std::nullopt;
}

// WinHTTP ends a body of known length quietly when the peer closes early: the length to count
// against, or -1 when the response gives none.
long long beklenenUzunluk(const HttpIstek& istek, const HttpYanit& yanit) {
    if (!yanit.baslik("transfer-encoding").empty() || istek.yontem == "HEAD" || yanit.durum == 204 ||
        yanit.durum == 304)
        return -1;
    auto uz = kirp(yanit.baslik("content-length"));
    long long n = 0;
    auto [son, hata] = std::from_chars(uz.data(), uz.data() + uz.size(), n);
    if (!uz.empty() && hata == std::errc() && son == uz.data() + uz.size()) return n;
    return -1;
}

HataVar cagri::govdeyiOku(HttpYanit& yanit, const GovdeAlici& govdeAlici, long long& toplam) {
    for (;;) {
        adimBasla();
        if (!WinHttpQueryDataAvailable(istekH.al(), nullptr)) return sistemHatasi(GetLastError());
        if (auto h = bekle()) return h;
        DWORD var = deger();
        if (var == 0) break;
        adimBasla();
        if (!WinHttpReadData(istekH.al(), b->tampon.data(), std::min(var, tamponBoyu), nullptr))
            return sistemHatasi(GetLastError());
        if (auto h = bekle()) return h;
        DWORD okunan = deger();
        if (okunan == 0) break;
        toplam += okunan;
        if (govdeAlici) {
            if (!govdeAlici(b->tampon.data(), okunan)) return Hata("iptal edildi");
        } else {
            yanit.govde.append(b->tampon.data(), okunan);
        }
    }
    return std::nullopt;
}

Sonuc<HttpYanit> cagri::calistir(const BaslikAlici& basAlici, const GovdeAlici& govdeAlici) {
    auto adres = adresiAyir();
    if (!adres) return hataDon(adres.error());
    if (auto h = oturumAc(*adres)) return hataDon(*h);
    if (auto h = istegiAc(*adres)) return hataDon(*h);
    if (auto h = istegiAyarla()) return hataDon(*h);
    if (auto h = gonderVeYanitiBekle()) return hataDon(*h);

    HttpYanit yanit;
    if (auto h = basiOku(yanit)) return hataDon(*h);
    if (basAlici && !basAlici(yanit)) return hataDon("iptal edildi");

    long long beklenen = beklenenUzunluk(istek, yanit);
    long long toplam = 0;
    if (auto h = govdeyiOku(yanit, govdeAlici, toplam)) return hataDon(*h);
    if (beklenen >= 0 && toplam < beklenen)
        return hataDon(
            httpIc::hataMetni(httpIc::Tur::Yarida, bicim("%d / %d bayt geldi", toplam, beklenen), istek.zamanAsimi));
    return yanit;
}

}  // namespace

Sonuc<HttpYanit> httpIc::tekGonder(const HttpIstek& istek, const BaslikAlici& basAlici, const GovdeAlici& govdeAlici) {
    cagri c(istek);
    return c.calistir(basAlici, govdeAlici);
}
