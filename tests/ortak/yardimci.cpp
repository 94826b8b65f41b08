#include "ortak/yardimci.hpp"

#include <atomic>
#include <chrono>
#include <random>

#include "core/ag.hpp"
#include "core/dosya.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"

// The suites run as the local product unless a test changes it.
const char* urunKodu = "nakro";

std::string testKlasoru() {
    auto k = ortamDegeri("QUORVIN_TEST_KLASORU");
    if (!k.empty()) return k;
    auto p = calisanProgram();
    return p ? ustKlasor(*p) : std::string(".");
}

std::string buildKlasoru() {
    auto k = ortamDegeri("QUORVIN_BUILD_KLASORU");
    if (!k.empty()) return k;
    return ustKlasor(testKlasoru());
}

std::string fiksturYolu(std::string_view ad) {
    return yolBirlestir(testKlasoru(), std::string(ad) + std::string(calistirilabilirEki()));
}

std::string urunYolu(std::string_view kod) {
    return yolBirlestir(buildKlasoru(), std::string(kod) + std::string(calistirilabilirEki()));
}

std::string kaynakYolu(std::string_view goreli) { return yolBirlestir(QUORVIN_KAYNAK_KLASORU, goreli); }

GeciciKlasor::GeciciKlasor() {
    static std::atomic<int> sayac{0};
    auto damga = std::chrono::steady_clock::now().time_since_epoch().count();
    yol_ = yolBirlestir(geciciKlasor(), "quorvin-test-" + std::to_string(damga) + "-" + std::to_string(sayac++));
    klasorOlustur(yol_, 0700);
}

GeciciKlasor::~GeciciKlasor() { agacSil(yol_); }

std::string GeciciKlasor::operator/(std::string_view ad) const { return yolBirlestir(yol_, ad); }

int sakinPort() {
    static std::mt19937 uret{std::random_device{}()};
    std::uniform_int_distribution<int> aralik(15000, 32000);
    for (int i = 0; i < 100; ++i) {
        int p = aralik(uret);
        if (Dinleyici::dinle("127.0.0.1", p)) return p;
    }
    auto d = Dinleyici::dinle("127.0.0.1", 0);
    return d ? d->port() : 0;
}

namespace {
// No test may reach the maker's real API service: unless a test names its own stand-in, the
// address is a closed loopback port (children of the test inherit it).
const bool apiYerelde = [] {
    if (ortamDegeri("QUORVIN_SUNUCU").empty()) ortamAyarla("QUORVIN_SUNUCU", "http://127.0.0.1:9");
    return true;
}();
}  // namespace
