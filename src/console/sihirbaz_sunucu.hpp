#pragma once
// The console's inside: its record, its HTTP answers, its server without a window, and the
// opening flow with the window calls injectable (sihirbazAc passes the real ones).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/gorev.hpp"
#include "core/hata.hpp"
#include "core/json.hpp"
#include "core/pencere_ayar.hpp"

struct IstekBasi;
class GovdeOkuyucu;
struct Yanit;
class HttpSunucu;

// One console opening; shared read-only with the request handlers, except that "baslat"
// closes `hazir`.
class Sihirbaz {
public:
    Sihirbaz(std::string jeton, std::string kip, int port);

    const std::string jeton;
    Sinyal hazir;  // closed at most once, by "baslat"; nothing is ever sent on it
    const std::string kip;
    const int port;  // the listener's port: requests must name 127.0.0.1 or localhost with it
    // Whether another instance of the product runs now; set before the first request (tests).
    std::function<bool()> baskaOrnek;

    // Answers one HTTP request: the page, the icon, or an operation call.
    Yanit istegiKarsila(const IstekBasi& istek, GovdeOkuyucu& govde);
    // Runs one operation (see islemler.hpp).
    json islem(std::string_view ad, const json& alanlar);
};

// 18 bytes of the secure random source in URL-safe base64 without padding: 24 characters.
Sonuc<std::string> yeniJeton();

// Replaces every placeholder ("{{AD}}" for each key AD) in one left-to-right pass; inserted
// values are not looked at again.
std::string sablonDoldur(std::string_view sablon, const std::map<std::string, std::string, std::less<>>& degerler);
// The console page for a mode, from the embedded template and the product. It carries no
// token: the page reads it from its address's fragment.
std::string konsolSayfasiDoldur(std::string_view kip);

// The answer's JSON text: keys in ascending order, invalid UTF-8 replaced, and "<", ">", "&",
// U+2028 and U+2029 written as \u escapes so that no text can close a script or open markup.
std::string htmlGuvenliJson(const json& j);

// Equal byte for byte, in a time that does not depend on where they differ.
bool sabitSureliEsit(std::string_view a, std::string_view b);

// The limits of the console's HTTP server: a local process without the token must not be able
// to hold it (operations keep their own waits).
struct KonsolSinirlari {
    std::chrono::milliseconds basSuresi = std::chrono::seconds(10);    // a request's head
    std::chrono::milliseconds govdeSuresi = std::chrono::seconds(10);  // its body, after the head
    std::chrono::milliseconds yazmaSuresi = std::chrono::seconds(10);  // each answer
    size_t enFazlaBaglanti = 256;                                      // connections served at once
};

// The console's server alone: a loopback listener on a port the system chooses and the HTTP
// server over it, for one console opening.
class KonsolSunucusu {
public:
    static Sonuc<std::unique_ptr<KonsolSunucusu>> ac(std::string kip, KonsolSinirlari sinirlar = {});
    ~KonsolSunucusu();
    KonsolSunucusu(const KonsolSunucusu&) = delete;
    KonsolSunucusu& operator=(const KonsolSunucusu&) = delete;

    int port() const;
    const std::string& jeton() const;
    // "http://127.0.0.1:PORT/", with "servis" appended in mode "servis", and the token as the
    // fragment ("#TOKEN"), which the browser keeps to itself.
    std::string adres() const;
    Sinyal& hazir();
    // The record, kept alive by whoever holds it.
    std::shared_ptr<Sihirbaz> kayit() const;
    // Closes the listener and every open connection at once.
    void durdur();
    // Connections open now (for tests).
    size_t acikBaglanti() const;

private:
    KonsolSunucusu() = default;
    std::shared_ptr<Sihirbaz> sihirbaz;
    std::unique_ptr<HttpSunucu> sunucu;
};

struct SihirbazAyari {
    std::function<HataVar(const PencereAyar&)> pencereAc;  // shows the window, returns when it is gone
    std::function<void()> pencereKapat;                    // closes it from another task
    std::function<bool()> kapatildiMi;                     // the last window ended by pencereKapat
    std::function<void(std::string_view)> hataGoster;      // a message box with the product's Ad
    KonsolSinirlari sinirlar;
    // Test hook ("QUORVIN_TEST_KONSOL"): a file that gets the console's address, token included,
    // as a line when the window opens; the token is nowhere else outside the window.
    std::string adresKaydi;
    std::chrono::milliseconds kisaDonus = std::chrono::seconds(8);  // a window back sooner was handed over
    std::chrono::milliseconds enUzunBekleme = std::chrono::hours(3);
};

// The real window calls and message box.
SihirbazAyari varsayilanSihirbazAyari();

// The opening flow of sihirbazAc with the given window calls and times.
bool sihirbazCalistir(std::string_view kip, const SihirbazAyari& ayar);
