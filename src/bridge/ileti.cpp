// Reading one page message within its bounds: the text's size, the nesting and the number of
// values are checked while it is parsed, so an oversized message never becomes a tree.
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
    // Where the parser stopped on a number too large for a double, and its text.
    std::optional<std::pair<size_t, std::string>> tasma;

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
    bool parse_error(std::size_t konum, const std::string& parca, const nlohmann::detail::exception& e) {
        if (e.id == 406) tasma = {konum, parca};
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

// A number beyond a double (1e400) is read as null, and the message marked: the page then gets
// an answer instead of waiting for its time-out.
okunan oku(std::string metin) {
    okunan o;
    for (int deneme = 0; deneme < 8; ++deneme) {
        sinirliKurucu k;
        if (json::sax_parse(metin, &k)) {
            o.deger = std::move(k.kok);
            return o;
        }
        if (k.asim) {
            gunluk("sayfa iletisi bırakıldı: %s sınırı aşıldı", k.asim);
            return {};
        }
        if (!k.tasma) return o;
        auto [konum, parca] = *k.tasma;
        auto bas = metin.rfind(parca, konum);
        if (bas == std::string::npos) return o;
        metin.replace(bas, parca.size(), "null");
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
