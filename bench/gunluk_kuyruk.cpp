// The tail of a log for the console's "gunlukler": a file without line feeds, whose tail is the
// last 4 MiB, against reading those 4 MiB straight from the file (the least any reader does).
//   gunluk_kuyruk [MiB=512] [runs=7]     (the log is written into a folder of its own first)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/islemler_ic.hpp"
#include "core/dosya.hpp"
#include "core/ortam.hpp"

const char* urunKodu = "ravik";

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    int tur = argc > 2 ? std::atoi(argv[2]) : 7;
    std::string klasor = ortamDegeri("QUORVIN_VERI");
    if (klasor.empty()) klasor = geciciKlasor();
    std::string yol = yolBirlestir(klasor, "uzun-gunluk.log");
    {
        auto d = YazmaDosyasi::ac(yol, 0600);
        if (!d) return 1;
        std::string blok(1 << 20, 'x');
        for (size_t i = 0; i < mib; ++i)
            if (d->yaz(blok.data(), blok.size())) return 1;
        if (d->kapat()) return 1;
    }
    std::printf("a log of %zu MiB without line feeds\n", mib);
    using Saat = std::chrono::steady_clock;
    auto ms = [](Saat::time_point a) { return std::chrono::duration<double, std::milli>(Saat::now() - a).count(); };
    std::vector<double> biz, yalin;
    for (int i = 0; i < tur; ++i) {
        // Alternate which goes first.
        for (int s = 0; s < 2; ++s) {
            auto a = Saat::now();
            if ((i + s) % 2 == 0) {
                auto t = kuyruk(yol, 120);
                biz.push_back(ms(a));
                if (t.size() != (4u << 20)) std::printf("unexpected tail of %zu bytes\n", t.size());
            } else {
                auto f = OkumaDosyasi::ac(yol);
                std::string b(4u << 20, '\0');
                if (!f || !f->oku(f->boyut() - b.size(), b.data(), b.size())) return 1;
                yalin.push_back(ms(a));
            }
        }
    }
    std::sort(biz.begin(), biz.end());
    std::sort(yalin.begin(), yalin.end());
    std::printf("tail (120 lines, at most 4 MiB): %.2f / %.2f / %.2f ms (min / median / max)\n", biz.front(),
                biz[biz.size() / 2], biz.back());
    std::printf("read of the last 4 MiB:         %.2f / %.2f / %.2f ms\n", yalin.front(), yalin[yalin.size() / 2],
                yalin.back());
    std::printf("ratio of medians: %.2f\n", biz[biz.size() / 2] / yalin[yalin.size() / 2]);
    dosyaSil(yol);
}
