// libFuzzer target for the page dispatcher. The input is a page's messages, one a line, performed
// in order by one dispatcher with loop-back ports behind it; the reading tasks run in the same
// thread after the messages (the last byte chooses whether the devices are pulled out first or
// the close-all ends them). Besides crashes and sanitizer reports it checks that everything sent
// to the page is a well-formed reply or event, and that no port outlives the close-all.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/dagitici.hpp"
#include "core/klasor.hpp"
#include "ortak/dongu_port_vekili.hpp"

using nlohmann::json;

const char* urunKodu = "ravik";

namespace {

bool yanitDogru(json j) {
    // The document key the request carried comes back as it was, always a string.
    if (j.contains("b")) {
        if (!j["b"].is_string()) return false;
        j.erase("b");
    }
    if (j.contains("olay")) {
        const auto& o = j["olay"];
        if (o == "seri.veri") return j["k"].is_number_integer() && j["b64"].is_string() && j.size() == 3;
        return o == "seri.kopma" && j["k"].is_number_integer() && j.size() == 2;
    }
    if (!j.contains("n") || !j["n"].is_number() || !j.contains("ok") || j.size() != 3) return false;
    return j["ok"] == true ? j.contains("veri") : j["hata"].is_string();
}

void denetle(const json& j) {
    // The page parses the dumped text: it must parse back to a well-formed object.
    auto geri = json::parse(jsonMetni(j), nullptr, false);
    if (geri.is_discarded() || !yanitDogru(geri)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto yol = std::filesystem::temp_directory_path() / ("kopru-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(yol / "gunluk");
    veriKlasoru = yol.string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
    std::string_view girdi(reinterpret_cast<const char*>(veri), boyut);
    std::vector<std::shared_ptr<DonguPortVekili>> portlar;
    DagiticiAyari ayar{
        .gonder = denetle,
        .seriPortlar = []() -> Sonuc<std::vector<SeriBilgi>> {
            return std::vector<SeriBilgi>{{"COM1", "a\xff"}};
        },
        .seriAc = [&](const std::string& ad, int64_t, int, int,
                      const std::string&) -> Sonuc<std::shared_ptr<SeriPort>> {
            if (ad.empty()) return hataDon("geçersiz port");
            auto p = std::make_shared<DonguPortVekili>();
            portlar.push_back(p);
            return p;
        },
        .eylemler = [] { return KopruEylemleri{}; },
    };
    auto tablo = std::make_shared<PortTablosu>();
    auto d = std::make_unique<Dagitici>(ayar, tablo);
    int tam = 0, kapat = 0;
    size_t bas = 0;
    while (bas <= girdi.size()) {
        size_t son = girdi.find('\n', bas);
        if (son == std::string_view::npos) son = girdi.size();
        // A line may be a batch of the page script: split as the bridge splits it.
        for (std::string_view parca : iletileriAyir(girdi.substr(bas, son - bas)))
            d->isle(
                std::string(parca), "http://127.0.0.1:1/", "http://127.0.0.1:1/", [&] { ++tam; }, [&] { ++kapat; });
        bas = son + 1;
    }
    // Pulled out or not, the close-all and the dispatcher's end (joining the lanes) leave every
    // port closed once.
    if (boyut > 0 && (veri[boyut - 1] & 1))
        for (auto& p : portlar) p->kopar("koptu");
    d->seriHepsiniKapat();
    if (!tablo->acikPortlar.empty()) __builtin_trap();
    d.reset();
    for (auto& p : portlar)
        if (p->kapatmaSayisi() == 0) __builtin_trap();
    return 0;
}
