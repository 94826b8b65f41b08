// The real console server for the page tests whose scenario the Linux program cannot play: the
// stepped PHP download of the Windows build. The console, its operations and the preparation are
// the product's own code; what differs from the program is only where things come from:
//   - "bilesen-hazirla" runs the portable installation (release list, download with progress,
//     unpacking, php.ini, self-check) against a loopback download host of this process, which
//     answers slowly enough for a polling page to see each step;
//   - the package's "php" is a script that runs the machine's PHP after a pause;
//   - "bilgi" may answer after a delay (the page must poll 800 ms after each answer).
//   sayfa_konsolu KIP PHP_PROGRAMI [BILGI_GECIKMESI_MS]
// Folders come from the QUORVIN_ variables as in the program. Prints the console's address (with
// its token in the fragment) on the first line and "tamam" when the page has called "baslat";
// runs until its standard input ends. The product is "nakro", as in the other tests.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "console/islemler.hpp"
#include "console/islemler_ic.hpp"
#include "console/sihirbaz_sunucu.hpp"
#include "core/gorev.hpp"
#include "core/klasor.hpp"
#include "core/ozet.hpp"
#include "ortak/test_http_sunucu.hpp"
#include "server/bilesen.hpp"
#include "server/zip_yazici.hpp"

namespace {

using namespace std::chrono_literals;

constexpr size_t mib = 1 << 20;

std::string paket(const std::string& php) {
    ZipYazici z;
    // The self-check waits with it, so that the step stays on the page for a poll or two.
    z.ekle("php", "#!/bin/sh\n/bin/sleep 1.5\nexec '" + php + "' \"$@\"\n");
    z.ekle("ext/php_pdo_sqlite.dll", "MZ pdo_sqlite");
    ZipYazici::Secenek duz;
    duz.sikistir = false;
    std::string dolgu(3 * mib, '\0');
    unsigned x = 7;
    for (auto& c : dolgu) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    z.ekle("lib/dolgu.bin", dolgu, duz);
    return z.bitir();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "kullanım: sayfa_konsolu KIP PHP_PROGRAMI [BILGI_GECIKMESI_MS]\n");
        return 2;
    }
    std::string kip = argv[1];
    const std::string arsiv = paket(argv[2]);
    auto gecikme = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 0);
    if (klasorleriHazirla()) return 2;

    TestHttpSunucu indirme;
    indirme.rota("/downloads/releases/releases.json", [&](const TestIstek&, TestYanit& y) {
        y.bekle(1500ms);
        y.gonder(200, R"({"8.3": {"nts-vs16-x64": {"zip": {"path": "php-8.3.14-nts-Win32-vs16-x64.zip", "sha256": ")" +
                          sha256Hex(arsiv) + R"("}}}})");
    });
    // Whole mebibytes with a pause after each: the page sees "(1 / 3 MB)" and "(2 / 3 MB)".
    indirme.rota("/downloads/releases/php-8.3.14-nts-Win32-vs16-x64.zip", [&](const TestIstek&, TestYanit& y) {
        y.basla(200, {{"Content-Length", std::to_string(arsiv.size())}});
        for (size_t i = 0; i < arsiv.size(); i += mib) {
            if (i > 0 && !y.bekle(1500ms)) return;
            y.yaz(std::string_view(arsiv).substr(i, mib));
        }
    });
    SunucuAyari sunucuAyari = varsayilanSunucuAyari();
    sunucuAyari.phpSunucusu = indirme.adres("/");
    sunucuAyari.phpSunucusu.pop_back();
    sunucuAyari.kur = phpPaketiKur;

    islemEkle(
        "bilesen-hazirla",
        [sunucuAyari](const json&, const IslemBaglami&) {
            arkaPlanda("bileşen hazırlığı", [sunucuAyari](std::stop_token) { bilesenHazirla(sunucuAyari); });
            return json{{"ok", true}};
        },
        false);
    for (auto& i : durumIslemleri()) {
        if (i.ad != "bilgi") continue;
        islemEkle(
            "bilgi",
            [asil = i.isleyici, gecikme](const json& a, const IslemBaglami& b) {
                std::this_thread::sleep_for(gecikme);
                return asil(a, b);
            },
            false);
    }

    auto k = KonsolSunucusu::ac(kip);
    if (!k) {
        std::fprintf(stderr, "konsol açılamadı: %s\n", k.error().metin.c_str());
        return 2;
    }
    std::printf("%s\n", (*k)->adres().c_str());
    std::fflush(stdout);
    std::thread([&] {
        if ((*k)->hazir().bekle(std::chrono::hours(3))) {
            std::printf("tamam\n");
            std::fflush(stdout);
        }
    }).detach();
    std::string satir;
    while (std::getline(std::cin, satir)) {
    }
    (*k)->durdur();
    return 0;
}
