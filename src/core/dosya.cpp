#include "core/dosya.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "core/bicim.hpp"
#include "core/sistem_ic.hpp"
#include "core/surec.hpp"

// Lexical path rules after Go's path/filepath: Join, Clean, Dir and Base.
namespace {

bool ayiriciMi(char c) { return c == '/' || (sistemIc::windowsYollari() && c == '\\'); }
char ayirici() { return sistemIc::windowsYollari() ? '\\' : '/'; }

bool harfMi(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the leading volume name: "C:", "\\host\share", "\\.\COM7", "\\?\C:"; 0 on Linux.
size_t birimUzunlugu(std::string_view y) {
    if (!sistemIc::windowsYollari()) return 0;
    if (y.size() >= 2 && y[1] == ':' && harfMi(y[0])) return 2;
    if (y.size() < 3 || !ayiriciMi(y[0]) || !ayiriciMi(y[1]) || ayiriciMi(y[2])) return 0;
    // Device paths: the prefix and one more component form the volume.
    bool aygit = (y[2] == '.' || y[2] == '?') && (y.size() == 3 || ayiriciMi(y[3]));
    size_t i = aygit ? 4 : 2;
    int parca = aygit ? 1 : 2;  // UNC: host and share
    if (aygit && i > y.size()) return y.size();
    for (int k = 0; k < parca; ++k) {
        if (k > 0) {
            if (i >= y.size()) return 0;  // "\\host" alone names no share
            ++i;                          // the separator between host and share
        }
        size_t bas = i;
        while (i < y.size() && !ayiriciMi(y[i])) ++i;
        if (i == bas && !aygit) return 0;  // "\\\x" or "\\host\" has no share
    }
    return i;
}

std::string ayiricilariDuzelt(std::string s) {
    if (sistemIc::windowsYollari()) std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string temizle(std::string_view asil) {
    size_t birim = birimUzunlugu(asil);
    std::string_view yol = asil.substr(birim);
    std::string bas(asil.substr(0, birim));
    if (yol.empty()) {
        if (birim > 1 && ayiriciMi(asil[0]) && ayiriciMi(asil[1])) return ayiricilariDuzelt(bas);
        return bas + ".";
    }
    bool kokten = ayiriciMi(yol[0]);
    std::string o;
    size_t n = yol.size(), r = 0, geri = 0;  // geri: where ".." can no longer back up
    if (kokten) {
        o += ayirici();
        r = geri = 1;
    }
    while (r < n) {
        if (ayiriciMi(yol[r])) {
            ++r;
        } else if (yol[r] == '.' && (r + 1 == n || ayiriciMi(yol[r + 1]))) {
            ++r;
        } else if (yol[r] == '.' && yol[r + 1] == '.' && (r + 2 == n || ayiriciMi(yol[r + 2]))) {
            r += 2;
            if (o.size() > geri) {
                o.pop_back();
                while (o.size() > geri && !ayiriciMi(o.back())) o.pop_back();
                if (o.size() > geri && ayiriciMi(o.back())) o.pop_back();
            } else if (!kokten) {
                if (!o.empty()) o += ayirici();
                o += "..";
                geri = o.size();
            }
        } else {
            if ((kokten && o.size() != 1) || (!kokten && !o.empty())) o += ayirici();
            for (; r < n && !ayiriciMi(yol[r]); ++r) o += yol[r];
        }
    }
    if (o.empty()) o = ".";
    // "a:b" must not turn into a drive letter once it stands first.
    if (sistemIc::windowsYollari() && birim == 0 && !kokten) {
        size_t ilkSon = 0;
        while (ilkSon < o.size() && !ayiriciMi(o[ilkSon])) ++ilkSon;
        if (o.substr(0, ilkSon).find(':') != std::string::npos) o = std::string(".") + ayirici() + o;
    }
    return ayiricilariDuzelt(bas + o);
}

}  // namespace

std::string yolBirlestir(std::string_view a, std::string_view b) {
    std::string o;
    for (std::string_view e : {a, b}) {
        if (e.empty()) continue;
        if (o.empty()) {
            o = e;
            continue;
        }
        if (ayiriciMi(o.back())) {
            // Never make a UNC name out of two ordinary parts.
            while (!e.empty() && ayiriciMi(e.front())) e.remove_prefix(1);
        } else if (!(sistemIc::windowsYollari() && o.back() == ':')) {
            o += ayirici();  // "C:" + "f" stays relative to the drive: "C:f"
        }
        o += e;
    }
    if (o.empty()) return o;
    return temizle(o);
}

std::string ustKlasor(std::string_view yol) {
    size_t birim = birimUzunlugu(yol);
    size_t i = yol.size();
    while (i > birim && !ayiriciMi(yol[i - 1])) --i;
    std::string klasor = temizle(yol.substr(birim, i - birim));
    if (klasor == "." && birim > 2) return ayiricilariDuzelt(std::string(yol.substr(0, birim)));
    return ayiricilariDuzelt(std::string(yol.substr(0, birim))) + klasor;
}

std::string dosyaAdi(std::string_view yol) {
    if (yol.empty()) return ".";
    while (!yol.empty() && ayiriciMi(yol.back())) yol.remove_suffix(1);
    yol.remove_prefix(birimUzunlugu(yol));
    size_t i = yol.size();
    while (i > 0 && !ayiriciMi(yol[i - 1])) --i;
    yol.remove_prefix(i);
    if (yol.empty()) return std::string(1, ayirici());
    return std::string(yol);
}

HataVar dosyaDegistir(std::string_view yol, std::string_view veri, unsigned mod, std::string_view geciciYol) {
    // A name of this write's own: two writers (threads or processes) never share a temporary
    // file, so that one cannot truncate or rename the other's half-written content.
    static std::atomic<unsigned> sayac{0};
    auto ad = [&] { return bicim("%s.%lld-%u.tmp", std::string(yol), surecKimligim(), ++sayac); };
    std::string gecici = geciciYol.empty() ? ad() : std::string(geciciYol);
    // A given name may be a leftover, which would keep its old permission mode.
    if (!geciciYol.empty())
        if (auto h = dosyaSil(gecici)) return h;
    auto d = YazmaDosyasi::ac(gecici, mod, true);
    // A killed writer of an earlier process with the same id may have left this name behind.
    for (int i = 0; !d && geciciYol.empty() && i < 16 && varMi(gecici); ++i) {
        gecici = ad();
        d = YazmaDosyasi::ac(gecici, mod, true);
    }
    if (!d) return d.error();
    HataVar h = d->yaz(veri.data(), veri.size());
    // The data must be on the disk before the rename makes it the file: after a power cut the
    // name then holds the old or the new content, never an empty file.
    if (!h) h = d->diskeYaz();
    if (auto k = d->kapat(); !h) h = k;
    if (!h) h = yenidenAdlandir(gecici, yol);
    if (h) {
        dosyaSil(gecici);
        return h;
    }
    sistemIc::klasoruDiskeYaz(ustKlasor(yol));
    return std::nullopt;
}

HataVar klasorOlustur(std::string_view yol, unsigned mod) {
    if (klasorMu(yol)) return std::nullopt;
    std::string ust = ustKlasor(yol);
    if (ust != yol && !klasorMu(ust))
        if (auto h = klasorOlustur(ust, mod)) return h;
    auto h = sistemIc::tekKlasorYap(yol, mod);
    // Another task may have made it meanwhile.
    if (h && klasorMu(yol)) return std::nullopt;
    return h;
}

namespace {

// Decodes one UTF-8 sequence so that "?" stands for one character, not one byte.
size_t karakterBoyu(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

bool desenUyar(std::string_view desen, std::string_view ad) {
    // Greedy match with backtracking to the last "*": linear in practice, no recursion.
    size_t d = 0, a = 0, yildizD = std::string_view::npos, yildizA = 0;
    while (a < ad.size()) {
        if (d < desen.size() && desen[d] == '*') {
            yildizD = ++d;
            yildizA = a;
        } else if (d < desen.size() && desen[d] == '?' && !ayiriciMi(ad[a])) {
            ++d;
            a += karakterBoyu(ad, a);
        } else if (d < desen.size() && desen[d] != '?' && desen[d] == ad[a]) {
            ++d;
            ++a;
        } else if (yildizD != std::string_view::npos && !ayiriciMi(ad[yildizA])) {
            // Let the last "*" take one more character and try again.
            yildizA += karakterBoyu(ad, yildizA);
            a = yildizA;
            d = yildizD;
        } else {
            return false;
        }
    }
    while (d < desen.size() && desen[d] == '*') ++d;
    return d == desen.size();
}

std::vector<std::string> desenBul(std::string_view klasor, std::string_view desen) {
    std::vector<std::string> adlar;
    for (auto& ad : sistemIc::klasordekiAdlar(klasor))
        if (desenUyar(desen, ad)) adlar.push_back(std::move(ad));
    std::sort(adlar.begin(), adlar.end());
    for (auto& ad : adlar) ad = yolBirlestir(klasor, ad);
    return adlar;
}
