#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/bicim.hpp"
#include "core/gorev.hpp"
#include "core/http.hpp"
#include "core/linux_ic.hpp"
#include "core/metin.hpp"

namespace {

constexpr size_t enFazlaParca = 65536;

// libcurl is opened with the first request: a process that never fetches (a window showing a
// page) neither maps it nor the TLS, Kerberos and LDAP libraries behind it.
struct Curl {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Opened once and kept for the process; the error text when it cannot be.
const Sonuc<Curl>& curl() {
    static const Sonuc<Curl>* k = new Sonuc<Curl>([]() -> Sonuc<Curl> {
        void* m = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!m) return hataDon(hata("libcurl açılamadı: %s", dlerror()));
        Curl c{};
        bool tamam = true;
        auto bagla = [&](auto& islev, const char* ad) { tamam = linuxIc::islevBagla(m, islev, ad) && tamam; };
        bagla(c.global_init, "curl_global_init");
        bagla(c.easy_init, "curl_easy_init");
        bagla(c.easy_setopt, "curl_easy_setopt");
        bagla(c.easy_perform, "curl_easy_perform");
        bagla(c.easy_getinfo, "curl_easy_getinfo");
        bagla(c.easy_cleanup, "curl_easy_cleanup");
        bagla(c.easy_strerror, "curl_easy_strerror");
        bagla(c.slist_append, "curl_slist_append");
        bagla(c.slist_free_all, "curl_slist_free_all");
        if (!tamam) return hataDon(Hata("libcurl eksik"));
        return c;
    }());
    return *k;
}

struct aktarim {
    const BaslikAlici* basAlici = nullptr;
    const GovdeAlici* govdeAlici = nullptr;
    CURL* c = nullptr;
    HttpYanit yanit;
    bool basVerildi = false;
    bool basBitti = false;  // the blank line after the last header block came
    bool iptal = false;
    std::stop_token durdurma = gorevDurdurmasi();
};

// A stop of the calling task aborts the call; curl asks several times a second, idle or not.
int ilerleme(void* kullanici, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& a = *static_cast<aktarim*>(kullanici);
    if (!a.durdurma.stop_requested()) return 0;
    a.iptal = true;
    return 1;
}

// The status and headers of the final response, handed over once before its body (or at the
// end when there is none). curl does not pass the bodies of the redirects it follows.
bool basiVer(aktarim& a) {
    if (a.basVerildi) return true;
    a.basVerildi = true;
    long durum = 0;
    curl()->easy_getinfo(a.c, CURLINFO_RESPONSE_CODE, &durum);
    a.yanit.durum = static_cast<int>(durum);
    if (*a.basAlici && !(*a.basAlici)(a.yanit)) {
        a.iptal = true;
        return false;
    }
    return true;
}

size_t baslikGeldi(char* veri, size_t boy, size_t adet, void* kullanici) {
    auto& a = *static_cast<aktarim*>(kullanici);
    std::string_view satir(veri, boy * adet);
    // Every response (redirects, "100 Continue") begins with a status line: only the last
    // one's headers are kept.
    if (basliyor(satir, "HTTP/")) {
        a.yanit.basliklar.clear();
        a.basBitti = false;
    } else if (satir == "\r\n" || satir == "\n") {
        a.basBitti = true;
    } else {
        httpIc::baslikSatiri(satir, a.yanit.basliklar);
    }
    return boy * adet;
}

size_t govdeGeldi(char* veri, size_t boy, size_t adet, void* kullanici) {
    auto& a = *static_cast<aktarim*>(kullanici);
    size_t n = boy * adet;
    if (!basiVer(a)) return 0;
    if (!*a.govdeAlici) {
        a.yanit.govde.append(veri, n);
        return n;
    }
    for (size_t k = 0; k < n; k += enFazlaParca) {
        if (!(*a.govdeAlici)(veri + k, std::min(enFazlaParca, n - k))) {
            a.iptal = true;
            return 0;
        }
    }
    return n;
}

HataVar curlBaslat() {
    if (!curl()) return hata("HTTP istemcisi başlatılamadı: %s", curl().error().metin);
    static const CURLcode sonuc = curl()->global_init(CURL_GLOBAL_DEFAULT);
    if (sonuc != CURLE_OK) return hata("HTTP istemcisi başlatılamadı: %s", curl()->easy_strerror(sonuc));
    return std::nullopt;
}

struct curlSil {
    void operator()(CURL* c) const { curl()->easy_cleanup(c); }
};
struct listeSil {
    void operator()(curl_slist* l) const { curl()->slist_free_all(l); }
};
using BaslikListesi = std::unique_ptr<curl_slist, listeSil>;

void secenekleriKur(CURL* e, const HttpIstek& istek, aktarim& a, char* hataTamponu) {
    curl()->easy_setopt(e, CURLOPT_URL, istek.url.c_str());
    curl()->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl()->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");  // redirects are followed in http.cpp
    curl()->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl()->easy_setopt(e, CURLOPT_ERRORBUFFER, hataTamponu);
    curl()->easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, istek.zamanAsimi.count())));
    curl()->easy_setopt(e, CURLOPT_BUFFERSIZE, 65536L);
    curl()->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Loopback never goes through a proxy that the environment may name.
    curl()->easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl()->easy_setopt(e, CURLOPT_USERAGENT, httpIc::kullaniciAraci().c_str());
    curl()->easy_setopt(e, CURLOPT_HEADERFUNCTION, baslikGeldi);
    curl()->easy_setopt(e, CURLOPT_HEADERDATA, &a);
    curl()->easy_setopt(e, CURLOPT_WRITEFUNCTION, govdeGeldi);
    curl()->easy_setopt(e, CURLOPT_WRITEDATA, &a);
    curl()->easy_setopt(e, CURLOPT_XFERINFOFUNCTION, ilerleme);
    curl()->easy_setopt(e, CURLOPT_XFERINFODATA, &a);
    curl()->easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
}

// `yontem` is the caller's: it lives until the transfer ends.
void yontemiKur(CURL* e, const HttpIstek& istek, const std::string& yontem) {
    if (yontem == "HEAD") {
        curl()->easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (yontem == "GET" && istek.govde.empty()) {
        curl()->easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl()->easy_setopt(e, CURLOPT_POSTFIELDS, istek.govde.data());
        curl()->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(istek.govde.size()));
        if (yontem != "POST") curl()->easy_setopt(e, CURLOPT_CUSTOMREQUEST, yontem.c_str());
    }
}

// The list is set on the handle and must outlive the transfer: the caller keeps it.
BaslikListesi basliklariKur(CURL* e, const HttpIstek& istek) {
    BaslikListesi basliklar;
    bool expectVar = false;
    for (auto& [ad, deger] : istek.basliklar) {
        if (kucukHarf(ad) == "expect") expectVar = true;
        // "Name;" is curl's way of sending a header with an empty value.
        std::string satir = deger.empty() ? ad + ";" : ad + ": " + deger;
        basliklar.reset(curl()->slist_append(basliklar.release(), satir.c_str()));
    }
    // No "Expect: 100-continue" wait before a large body: our peers answer at once.
    if (!expectVar) basliklar.reset(curl()->slist_append(basliklar.release(), "Expect:"));
    curl()->easy_setopt(e, CURLOPT_HTTPHEADER, basliklar.get());
    return basliklar;
}

httpIc::Tur turu(CURLcode r) {
    switch (r) {
        case CURLE_OPERATION_TIMEDOUT:
            return httpIc::Tur::ZamanAsimi;
        case CURLE_COULDNT_CONNECT:
            return httpIc::Tur::Baglanti;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return httpIc::Tur::Ad;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return httpIc::Tur::Guvenli;
        case CURLE_TOO_MANY_REDIRECTS:
            return httpIc::Tur::Yonlendirme;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return httpIc::Tur::Yarida;
        default:
            return httpIc::Tur::Diger;
    }
}

}  // namespace

Sonuc<HttpYanit> httpIc::tekGonder(const HttpIstek& istek, const BaslikAlici& basAlici, const GovdeAlici& govdeAlici) {
    if (auto h = curlBaslat()) return hataDon(*h);
    std::unique_ptr<CURL, curlSil> c(curl()->easy_init());
    if (!c) return hataDon("HTTP istemcisi başlatılamadı");

    aktarim a;
    a.basAlici = &basAlici;
    a.govdeAlici = &govdeAlici;
    a.c = c.get();
    char hataTamponu[CURL_ERROR_SIZE] = {};

    CURL* e = c.get();
    secenekleriKur(e, istek, a, hataTamponu);
    std::string yontem = istek.yontem.empty() ? std::string("GET") : istek.yontem;
    yontemiKur(e, istek, yontem);
    BaslikListesi basliklar = basliklariKur(e, istek);

    CURLcode r = curl()->easy_perform(e);
    if (a.iptal) return hataDon("iptal edildi");
    if (r != CURLE_OK) {
        std::string ayrinti = hataTamponu[0] ? std::string(hataTamponu) : std::string(curl()->easy_strerror(r));
        return hataDon(httpIc::hataMetni(turu(r), ayrinti, istek.zamanAsimi));
    }
    // curl takes a connection closed in the middle of the headers for their end.
    if (!a.basBitti) return hataDon(httpIc::hataMetni(httpIc::Tur::Yarida, "başlıklar tamamlanmadı", istek.zamanAsimi));
    if (!basiVer(a)) return hataDon("iptal edildi");
    return std::move(a.yanit);
}
