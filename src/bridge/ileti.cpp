// Reading one page message within its bounds: the text's size, the nesting and the number of
// values are checked while it is parsed, so an oversized message never becomes a tree.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bridge/dagitici.hpp"
#include "core/gunluk.hpp"

using nlohmann::json;

namespace {

// Builds the tree from the parser's events and stops at the first bound it crosses.
class sinirliKurucu {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    json kok;
    const char* asim = nullptr;  // the bound crossed
    // The parser stopped on a number too large for a double.
    bool tasma = false;

    bool null() { return ekle(nullptr) != nullptr; }
    bool boolean(bool b) { return ekle(b) != nullptr; }
    bool number_integer(number_integer_t v) { return ekle(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return ekle(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return ekle(v) != nullptr; }
    bool string(string_t& s) { return ekle(std::move(s)) != nullptr; }
    bool binary(binary_t& b) { return ekle(json::binary(std::move(b))) != nullptr; }
    bool start_object(std::size_t) { return ac(json::value_t::object); }
    bool start_array(std::size_t) { return ac(json::value_t::array); }
    bool end_object() { return kapat(); }
    bool end_array() { return kapat(); }
    bool key(string_t& k) {
        anahtarYeri = &yigin.back()->get_ref<json::object_t&>()[k];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (e.id == 406) tasma = true;
        return false;
    }

private:
    template <class D>
    json* ekle(D&& d) {
        if (++degerler > iletiDegerSiniri) {
            asim = "değer sayısı";
            return nullptr;
        }
        if (yigin.empty()) {
            kok = json(std::forward<D>(d));
            return &kok;
        }
        json& ust = *yigin.back();
        if (ust.is_array()) {
            auto& dizi = ust.get_ref<json::array_t&>();
            dizi.emplace_back(std::forward<D>(d));
            return &dizi.back();
        }
        *anahtarYeri = json(std::forward<D>(d));
        return anahtarYeri;
    }
    bool ac(json::value_t tur) {
        if (yigin.size() >= iletiDerinlikSiniri) {
            asim = "iç içe düzey sayısı";
            return false;
        }
        json* yer = ekle(json(tur));
        if (!yer) return false;
        yigin.push_back(yer);
        return true;
    }
    bool kapat() {
        yigin.pop_back();
        return true;
    }

    std::vector<json*> yigin;
    json* anahtarYeri = nullptr;
    size_t degerler = 0;
};

struct okunan {
    json deger;  // null when nothing valid came out
    bool sayiTasmasi = false;
};

// Whether a JSON number literal lies beyond a double (1e400, not 1e-400). Locale-free: the
// window's toolkit may have set a decimal comma.
bool doubleTasar(std::string_view sayi) {
    double d;
    if (std::from_chars(sayi.data(), sayi.data() + sayi.size(), d).ec != std::errc::result_out_of_range) return false;
    // Out of range on either side: its order of magnitude tells which.
    int64_t tam = 0, kesirSifir = 0, us = 0;
    size_t i = sayi[0] == '-';
    while (i < sayi.size() && sayi[i] == '0') ++i;
    for (; i < sayi.size() && std::isdigit(static_cast<unsigned char>(sayi[i])); ++i) ++tam;
    if (i < sayi.size() && sayi[i] == '.')
        for (++i; i < sayi.size() && sayi[i] == '0' && tam == 0; ++i) ++kesirSifir;
    if (auto e = sayi.find_first_of("eE"); e != std::string_view::npos && e + 1 < sayi.size()) {
        std::string_view u = sayi.substr(e + 1 + (sayi[e + 1] == '+'));
        if (std::from_chars(u.data(), u.data() + u.size(), us).ec == std::errc::result_out_of_range)
            us = u.starts_with('-') ? INT64_MIN / 2 : INT64_MAX / 2;
    }
    return (tam > 0 ? tam + us : us - kesirSifir) > 0;
}

// Every number literal outside the strings that a double cannot hold, as null: one pass, so
// that any count of them costs one more parse.
bool tasanSayilariBosalt(std::string& metin) {
    std::string o;
    o.reserve(metin.size());
    bool degisti = false;
    for (size_t i = 0; i < metin.size();) {
        char c = metin[i];
        size_t j = i + 1;
        if (c == '"') {
            while (j < metin.size() && metin[j] != '"') j += metin[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, metin.size());
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            while (j < metin.size() && std::string_view("0123456789+-.eE").find(metin[j]) != std::string_view::npos)
                ++j;
            if (doubleTasar(std::string_view(metin).substr(i, j - i))) {
                o += "null";
                degisti = true;
                i = j;
                continue;
            }
        }
        o.append(metin, i, j - i);
        i = j;
    }
    if (degisti) metin.swap(o);
    return degisti;
}

// A number beyond a double (1e400) is read as null, and the message marked: the page then gets
// an answer instead of waiting for its time-out.
okunan oku(std::string metin) {
    okunan o;
    for (int deneme = 0; deneme < 2; ++deneme) {
        sinirliKurucu k;
        if (json::sax_parse(metin, &k)) {
            o.deger = std::move(k.kok);
            return o;
        }
        if (k.asim) {
            gunluk("sayfa iletisi bırakıldı: %s sınırı aşıldı", k.asim);
            return {};
        }
        if (!k.tasma || deneme > 0 || !tasanSayilariBosalt(metin)) return {};
        o.sayiTasmasi = true;
    }
    return {};
}

}  // namespace

SayfaIletisi sayfaIletisiCoz(const std::string& ileti) {
    if (ileti.size() > iletiBoyuSiniri) {
        gunluk("sayfa iletisi bırakıldı: %d bayt, sınır %d", static_cast<long long>(ileti.size()),
               static_cast<long long>(iletiBoyuSiniri));
        return {};
    }
    okunan o = oku(ileti);
    if (o.deger.is_string()) o = oku(std::move(o.deger.get_ref<std::string&>()));
    if (!o.deger.is_object()) return {};
    return {std::move(o.deger), o.sayiTasmasi};
}

std::vector<std::string_view> iletileriAyir(std::string_view metin) {
    auto bosluk = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t bas = 0, son = metin.size();
    while (bas < son && bosluk(metin[bas])) ++bas;
    while (son > bas && bosluk(metin[son - 1])) --son;
    if (metin.size() > iletiBoyuSiniri || son - bas < 2 || metin[bas] != '[' || metin[son - 1] != ']') return {metin};
    // Top-level commas, outside texts; an element that is not an object makes the whole one message.
    std::vector<std::string_view> parcalar;
    size_t derinlik = 0, parcaBasi = bas + 1;
    bool metinde = false;
    for (size_t i = bas + 1; i < son - 1; ++i) {
        char c = metin[i];
        if (metinde) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                metinde = false;
        } else if (c == '"') {
            metinde = true;
        } else if (c == '{' || c == '[') {
            ++derinlik;
        } else if (c == '}' || c == ']') {
            if (derinlik == 0) return {metin};
            --derinlik;
        } else if (c == ',' && derinlik == 0) {
            parcalar.push_back(metin.substr(parcaBasi, i - parcaBasi));
            parcaBasi = i + 1;
        }
    }
    if (metinde || derinlik != 0) return {metin};
    parcalar.push_back(metin.substr(parcaBasi, son - 1 - parcaBasi));
    for (auto& p : parcalar) {
        while (!p.empty() && bosluk(p.front())) p.remove_prefix(1);
        while (!p.empty() && bosluk(p.back())) p.remove_suffix(1);
        if (p.size() < 2 || p.front() != '{' || p.back() != '}') return {metin};
    }
    return parcalar;
}
