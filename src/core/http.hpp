#pragma once
// HTTP client (libcurl on Linux, WinHTTP on Windows) with an overall time limit that ends a stalled call.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"

struct HttpIstek {
    std::string yontem = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> basliklar;
    std::string govde;
    std::chrono::milliseconds zamanAsimi{25000};  // for the whole call, body included
    bool yonlendirmeIzle = true;
    int enFazlaYonlendirme = 10;
};

struct HttpYanit {
    int durum = 0;
    std::map<std::string, std::string> basliklar;  // names in lower case; a repeated name keeps the last
    std::string govde;                             // only when no body receiver was given
    std::string baslik(const std::string& adKucuk) const {
        auto it = basliklar.find(adKucuk);
        return it == basliklar.end() ? std::string() : it->second;
    }
};

// Called once when the final response's status and headers are known; return false to abort.
using BaslikAlici = std::function<bool(const HttpYanit& basi)>;
// Called for each body chunk (at most 64 KiB); return false to abort.
using GovdeAlici = std::function<bool(const char* veri, size_t n)>;

// Transport errors give a Hata; any HTTP status is a result. With a body receiver, the body is
// streamed to it and not kept. An abort by a receiver gives the error "iptal edildi"; a call
// that hits zamanAsimi ends then, stalled or not, with an error whose text holds "zaman aşımı".
// A body shorter than its Content-Length is an error. Each call opens its own connection and
// sends no "Expect: 100-continue". Redirects (301, 302, 303, 307, 308) are followed with the
// same rules on every system: never from https to http; a 301, 302 or 303 after a request with
// a body becomes a GET without it; a 307 or 308 repeats the request with its body only to the
// same scheme, host and port, and is refused otherwise. Safe to call from many threads at once.
// A call made by a background task ends with "iptal edildi" once the task is asked to stop.
Sonuc<HttpYanit> httpGonder(const HttpIstek& istek, BaslikAlici basAlici = {}, GovdeAlici govdeAlici = {});

// Shared by http.cpp and the platform files; not for use elsewhere.
namespace httpIc {
// One request and its answer, no redirect followed (platform file).
Sonuc<HttpYanit> tekGonder(const HttpIstek& istek, const BaslikAlici& basAlici, const GovdeAlici& govdeAlici);

// The next step of a redirect from `istek` with status `durum` to `konum` (the Location
// header): the request to send next, or the refusal.
Sonuc<HttpIstek> yonlendirmeAdimi(const HttpIstek& istek, int durum, std::string_view konum);
// `konum` resolved against the absolute address `taban`; empty when it cannot be.
std::string adresCoz(std::string_view taban, std::string_view konum);

enum class Tur { ZamanAsimi, Baglanti, Ad, Guvenli, Yonlendirme, Yarida, Diger };
// The Turkish error text of a transport failure, with the platform's detail.
std::string hataMetni(Tur tur, const std::string& ayrinti, std::chrono::milliseconds zamanAsimi);
// Checks that the address is an absolute http or https URL.
HataVar hedefDenetle(const std::string& url);
// Adds one "Name: value" header line (without or with its line end) to the map.
void baslikSatiri(std::string_view satir, std::map<std::string, std::string>& basliklar);
// The User-Agent sent when the request sets none.
std::string kullaniciAraci();
}  // namespace httpIc
