// A small mutation driver for a libFuzzer target, for toolchains without libFuzzer that can
// build the code under test (clang 14 cannot compile std::expected of libstdc++ 12): it starts
// from the seed files and a libFuzzer-style dictionary, mutates at random for a bounded time and
// calls LLVMFuzzerTestOneInput. Built with g++ and the address and undefined-behaviour sanitizers,
// a fault ends the run with the sanitizer's report; the input is written first.
//   surucu KORPUS SOZLUK SANIYE CIKTI_KLASORU [tohum]
#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
// Both are optional: a target may have no set-up, and a build without sanitizers has no callback.
#pragma weak LLVMFuzzerInitialize
#pragma weak __sanitizer_set_death_callback

namespace {

std::string simdiki;
std::string cokmeYolu;

void girdiyiYaz() {
    if (FILE* f = std::fopen(cokmeYolu.c_str(), "wb")) {
        std::fwrite(simdiki.data(), 1, simdiki.size(), f);
        std::fclose(f);
    }
}

void sinyal(int s) {
    girdiyiYaz();
    std::signal(s, SIG_DFL);
    std::raise(s);
}

std::string dosya(const std::filesystem::path& y) {
    std::ifstream f(y, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// "..." entries of a libFuzzer dictionary, with \\, \" and \xNN escapes.
std::vector<std::string> sozluk(const std::string& yol) {
    std::vector<std::string> o;
    std::istringstream satirlar(dosya(yol));
    for (std::string s; std::getline(satirlar, s);) {
        auto a = s.find('"'), b = s.rfind('"');
        if (a == std::string::npos || b <= a) continue;
        std::string t;
        for (size_t i = a + 1; i < b; ++i) {
            if (s[i] == '\\' && i + 1 < b) {
                if (s[i + 1] == 'x' && i + 3 < b) {
                    t += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
                    i += 3;
                } else {
                    t += s[++i];
                }
            } else {
                t += s[i];
            }
        }
        o.push_back(t);
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "surucu KORPUS SOZLUK SANIYE CIKTI [tohum]\n");
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> havuz;
    for (const auto& g : std::filesystem::directory_iterator(argv[1])) havuz.push_back(dosya(g.path()));
    if (havuz.empty()) havuz.push_back("");
    auto kelimeler = sozluk(argv[2]);
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[3]));
    cokmeYolu = std::string(argv[4]) + "/cokme-girdisi";
    std::mt19937_64 r(argc > 5 ? std::stoull(argv[5]) : std::random_device{}());
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(girdiyiYaz);
    for (int s : {SIGSEGV, SIGILL, SIGABRT, SIGFPE, SIGBUS}) std::signal(s, sinyal);

    auto sayi = [&](size_t n) { return n ? static_cast<size_t>(r() % n) : 0; };
    uint64_t calisma = 0;
    while (std::chrono::steady_clock::now() < son) {
        for (int tur = 0; tur < 256; ++tur) {
            std::string g = havuz[sayi(havuz.size())];
            for (size_t m = 1 + sayi(8); m > 0; --m) {
                size_t at = sayi(g.size() + 1);
                switch (sayi(7)) {
                    case 0:
                        if (!g.empty()) g[sayi(g.size())] ^= static_cast<char>(1u << sayi(8));
                        break;
                    case 1:
                        if (!kelimeler.empty()) g.insert(at, kelimeler[sayi(kelimeler.size())]);
                        break;
                    case 2:
                        g.erase(at, sayi(16));
                        break;
                    case 3:
                        if (!g.empty()) g.insert(at, g.substr(sayi(g.size()), sayi(32)));
                        break;
                    case 4:
                        g.insert(at, 1, static_cast<char>(r()));
                        break;
                    case 5: {  // splice another input's part in
                        const auto& d = havuz[sayi(havuz.size())];
                        g.insert(at, d.substr(sayi(d.size() + 1), sayi(64)));
                        break;
                    }
                    default:
                        if (!kelimeler.empty()) g.replace(at, sayi(8), kelimeler[sayi(kelimeler.size())]);
                }
            }
            if (g.size() > 4096) g.resize(4096);
            simdiki = g;
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(g.data()), g.size());
            ++calisma;
            // Keep a few mutants as new starting points, so changes can build on each other.
            if (sayi(64) == 0) {
                if (havuz.size() < 4096)
                    havuz.push_back(g);
                else
                    havuz[sayi(havuz.size())] = g;
            }
        }
    }
    std::printf("stat::number_of_executed_units: %llu\n", static_cast<unsigned long long>(calisma));
    return 0;
}
