#pragma once
// Streaming downloads into a file: bounded, written under a temporary name beside the target and
// renamed only once complete and verified; progress into `hazirlik`; an optional SHA-256 check.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/hata.hpp"
#include "core/http.hpp"
#include "server/hazirlik.hpp"

inline constexpr std::chrono::milliseconds indirmeSuresi = std::chrono::minutes(30);
// No download grows past this, whatever the server announces or sends (a PHP package is ~30 MB).
inline constexpr long long indirmeSiniri = 1LL << 30;

struct IndirmeSonucu;

struct IndirmeAyari {
    long long enFazla = indirmeSiniri;
    // The final answer's head: true when its body is the file. False keeps up to 1 MiB of the
    // body as text in `Govde` (a refusal's message) and writes nothing. Unset: a 200 is the file.
    std::function<bool(const HttpYanit& bas)> dosyaMi;
    // Bytes so far and the announced length (-1 when none), after each piece that brought bytes;
    // the caller keeps it cheap (it runs on the receiving thread).
    std::function<void(long long toplam, long long uzunluk)> ilerleme;
    // Runs once the whole body is on disk, before the file takes its name; an error deletes it.
    std::function<HataVar(const IndirmeSonucu& sonuc)> dogrula;
};

struct IndirmeSonucu {
    enum class Tur {
        Tamam,
        YanitYok,      // no answer at all (connection, name, TLS, time limit before the head)
        Metin,         // dosyaMi said no: the body is in Govde, nothing was written
        Yarida,        // the body broke off or the time limit ended it
        CokBuyuk,      // the announced length, or the body, passed enFazla
        FazlaVeri,     // more bytes than the announced length
        Yerel,         // our own file error (Neden: the system's text)
        Dogrulanmadi,  // dogrula refused it (Neden: its error)
    };
    Tur Bitis = Tur::YanitYok;  // how it ended
    HttpYanit Bas;              // status and headers, when an answer came
    std::string Govde;          // Tur::Metin only
    std::string Ozet;           // lower-case hex SHA-256 of the body, once it is complete
    long long Boyut = 0;
    long long Uzunluk = -1;       // announced
    std::optional<::Hata> Neden;  // Yerel and Dogrulanmadi
};

// Sends `istek` and streams the body into `hedef`. The bytes go to "<hedef>.indiriliyor" (created
// or truncated, mode 0666), which is deleted on every failure and renamed over `hedef` only after
// the body is complete and `dogrula` accepted it. The network thread only copies; writing (in
// pieces of 1 MiB) and hashing run on their own threads.
IndirmeSonucu dosyayaIndir(const HttpIstek& istek, std::string_view hedef, const IndirmeAyari& ayar = {});

// Fetches `adres` (redirects followed) into `hedef`. `sha`: expected SHA-256 in hex, any case;
// empty for no check. `ad` labels progress and errors; progress runs from `bas` to `son` percent
// while the server announced a length, seen by `izleyici`. `sure` bounds the whole call, body
// included.
HataVar indir(std::string_view adres, std::string_view hedef, std::string_view sha, std::string_view ad, int bas,
              int son, std::chrono::milliseconds sure = indirmeSuresi, const HazirlikIzleyici& izleyici = {},
              long long enFazla = indirmeSiniri);
