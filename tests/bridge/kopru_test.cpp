// The page message dispatcher from memory: messages in, replies and events out, with a page that
// records what it is sent, loop-back ports and device operations of the test's own.
#include "bridge/kopru.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <numeric>
#include <thread>

#include "bridge/dagitici.hpp"
#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/sayfa.hpp"
#include "core/urun.hpp"
#include "ortak/dongu_port_vekili.hpp"
#include "ortak/ortam_korumasi.hpp"
#include "ortak/yardimci.hpp"
#include "resources/gomulu.hpp"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Passed to `isle` both as the sender's address and as the address it is compared with, so these
// messages count as coming from the page itself.
const std::string ADRES = "http://127.0.0.1:47811/";

// What the page receives: every object as the page would parse it from the script text.
class BellekSayfa {
public:
    // The object goes through `jsonMetni` and back, so a test sees what survives the text form: a
    // byte that is not UTF-8 is already U+FFFD here. Reading tasks and write lanes call this from
    // their own threads, hence the lock.
    void al(const json& j) {
        std::lock_guard k(kilit);
        gelen.push_back(json::parse(jsonMetni(j)));
        kosul.notify_all();
    }
    // Gives a copy and leaves the objects in place, for checks that must not disturb a later wait.
    std::vector<json> hepsi() {
        std::lock_guard k(kilit);
        return gelen;
    }
    std::vector<json> al_ve_temizle() {
        std::lock_guard k(kilit);
        // The exchange happens under one lock, so an object that arrives meanwhile is either in
        // the result or still held afterwards, not lost between a copy and a clear.
        return std::exchange(gelen, {});
    }
    // Hands back objects taken too early, ahead of what has come since.
    void geriKoy(std::vector<json> v) {
        std::lock_guard k(kilit);
        // Inserting at the front restores the order of arrival against anything that came after
        // the take. The notify that follows matters because a waiter may be looking for exactly
        // these objects.
        gelen.insert(gelen.begin(), v.begin(), v.end());
        kosul.notify_all();
    }
    // Waits until the page holds an object for which `kosulu` holds; false after 5 s.
    template <class F>
    bool bekle(F kosulu) {
        return bekleHepsi([&](const std::vector<json>& v) { return std::any_of(v.begin(), v.end(), kosulu); });
    }
    // Waits until `kosulu` holds for all that the page holds; false after 5 s.
    template <class F>
    bool bekleHepsi(F kosulu) {
        std::unique_lock k(kilit);
        // The condition is tested before the first wait, so objects that arrived earlier count. It
        // runs with `kilit` held: a condition that calls back into this page would deadlock.
        return kosul.wait_for(k, 5s, [&] { return kosulu(gelen); });
    }

private:
    std::mutex kilit;
    std::condition_variable kosul;
    std::vector<json> gelen;
};

// A device that stops taking bytes: each write takes `alir` bytes at most and then waits, as a
// stalled device's driver does, until the stall time has passed or the port is closed.
class DurgunPortVekili : public DonguPortVekili {
public:
    // Nothing is handed to the loop-back base, so these bytes neither show in `yazilanlar` nor
    // echo back. With `alir` at 3, a write of 5000 bytes returns 3 after the wait, and a write of
    // 2 bytes returns 2.
    Sonuc<size_t> yaz(std::span<const uint8_t> b) override {
        std::unique_lock k(m);
        // Counted before the wait, so that `basladi` can tell a write that is under way from one
        // still queued in the dispatcher.
        ++baslayan;
        c.notify_all();
        c.wait_for(k, yazmaDurgunlugu, [&] { return kapali || birakildi; });
        // A cancelled write takes the device a moment to give back.
        if (kapali) std::this_thread::sleep_for(50ms);
        ++biten;
        return std::min(b.size(), alir);
    }
    // The flag is set and the waiter woken before the base closes. The inner scope lets go of `m`
    // first, since the waiting write needs it to wake and finish.
    HataVar kapat() override {
        {
            std::lock_guard k(m);
            kapali = true;
            c.notify_all();
        }
        return DonguPortVekili::kapat();
    }
    // Stays in force: the write waiting now returns, and later ones pass without waiting, though
    // each still takes `alir` bytes at most.
    void birak() {
        std::lock_guard k(m);
        birakildi = true;
        c.notify_all();
    }
    int bitenSayisi() {
        std::lock_guard k(m);
        return biten;
    }
    // Counts starts since the device was made, not since the call, so a write that began earlier
    // satisfies it. Gives false after 5 s.
    bool basladi(int n) {
        std::unique_lock k(m);
        return c.wait_for(k, 5s, [&] { return baslayan >= n; });
    }
    size_t alir = 3;

private:
    std::mutex m;
    std::condition_variable c;
    int baslayan = 0, biten = 0;
    bool kapali = false, birakildi = false;
};

// The arguments of one `seriAc` call in the order the dispatcher passes them, `parite` last. The
// defaulted comparison lets a test check all five fields at once.
struct AcmaCagrisi {
    std::string ad;
    int64_t baud;
    int veri, dur;
    std::string parite;
    bool operator==(const AcmaCagrisi&) const = default;
};

// Reads the log back from the data folder, passing over a file that can't be read. The text after
// the second space is kept: "A B rest" gives "rest". A line with fewer than two spaces stays
// whole, because `npos + 1` wraps to 0.
std::vector<std::string> gunlukSatirlari() {
    std::vector<std::string> o;
    for (const auto& yol : desenBul(yolBirlestir(veriKlasoru, "gunluk"), "*.log")) {
        auto m = dosyaOku(yol);
        if (!m) continue;
        for (auto& s : bol(*m, '\n'))
            if (!s.empty()) o.push_back(s.substr(s.find(' ', s.find(' ') + 1) + 1));  // without the time
    }
    return o;
}

// Holds one dispatcher wired to callbacks that record into the fixture. `kilit` guards `acmalar`,
// `acilanlar` and `eylemKaydi`; the page has a lock of its own. Where both are needed, `kilit` is
// taken first, as `kayit` does, so code running under the page's lock must not take `kilit`.
class Kopru : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the state file live under this process-wide folder, so it has to point at
        // the test's temporary folder before the dispatcher is made.
        veriKlasoru = veri.yol();
        // The result converts to true on an error, so false here means that the folder exists and
        // log lines have somewhere to go.
        ASSERT_FALSE(klasorOlustur(veri / "gunluk"));
        DagiticiAyari a{
            .gonder = [this](const json& j) { sayfa.al(j); },
            .seriPortlar = [this]() -> Sonuc<std::vector<SeriBilgi>> {
                // Looked at on every call, so a test can switch between a list and a failure from
                // one message to the next.
                if (listeHatasi) return hataDon(*listeHatasi);
                return portlar;
            },
            .seriAc = [this](const std::string& ad, int64_t baud, int v, int dur,
                             const std::string& parite) -> Sonuc<std::shared_ptr<SeriPort>> {
                std::lock_guard k(kilit);
                // Recorded ahead of the failure check, so a refused open leaves its arguments
                // behind as well.
                acmalar.push_back({ad, baud, v, dur, parite});
                if (acmaHatasi) return hataDon(*acmaHatasi);
                // The stalled device is one shared object and is not added to `acilanlar`. Opening
                // it therefore uses up a handle but no index of `port()`.
                if (ad == "DURGUN") return std::shared_ptr<SeriPort>(durgun);
                auto p = std::make_shared<DonguPortVekili>();
                // Runs before the dispatcher has the port, so bytes put in here are already
                // waiting when the first read begins.
                if (acilanHazir) acilanHazir(*p);
                acilanlar.push_back(p);
                return p;
            },
            .eylemler =
                [this] {
                    return KopruEylemleri{
                        .bildirim = [this](const std::string& b,
                                           const std::string& g) { kayit("bildirim " + b + "|" + g); },
                        .okunmamis = [this](int n) { kayit("okunmamis " + std::to_string(n)); },
                        .disAc = [this](const std::string& u) { kayit("dis " + u); },
                        .kip =
                            [this] {
                                // Read from the atomics at the moment of asking, so a change made
                                // by a test shows in the next `ayar.oku`.
                                return SayfaKipi{tamEkranAcik.load(), kioskAcik.load()};
                            },
                    };
                },
        };
        // Each test gets a port table of its own, which is why the tests can expect the first
        // handle to be 1.
        dagitici = std::make_unique<Dagitici>(std::move(a), std::make_shared<PortTablosu>());
    }
    void TearDown() override {
        // A write still waiting in the stalled device is let go first, so that taking down the
        // dispatcher need not sit out the stall time.
        durgun->birak();
        // The callbacks capture this fixture, and members declared after `dagitici`, such as
        // `kilit` and `acilanlar`, would be destroyed before it. Resetting it here ends it while
        // they still exist.
        dagitici.reset();
    }

    // Takes `kilit`, so a test must not hold that lock while it calls `isle` with a message that
    // leads to an action.
    void kayit(std::string s) {
        std::lock_guard k(kilit);
        eylemKaydi.push_back(std::move(s));
        sayfa.al(json{{"eylem", eylemKaydi.back()}});  // keeps the order against the replies
    }

    // One message; what reached the page meanwhile, replies and action marks in order.
    std::vector<json> gonder(const std::string& ileti, const std::string& kaynak = ADRES,
                             std::function<void()> tamEkran = {}, std::function<void()> kapat = {}) {
        // Runs the message on the calling thread. What a port's lane or reading task sends later
        // is not waited for, so this suits messages that are answered before `isle` returns.
        dagitici->isle(ileti, kaynak, ADRES, tamEkran, kapat);
        return sayfa.al_ve_temizle();
    }
    // One message and its one reply (a write answers from its port's lane, a moment later).
    json yanit(const std::string& ileti) {
        dagitici->isle(ileti, ADRES, ADRES, {}, {});
        sayfa.bekle([](const json& j) { return j.contains("n"); });
        auto v = sayfa.al_ve_temizle();
        // A port's reading task runs beside the message: its events may land among the replies
        // and belong to whoever waits for them.
        std::vector<json> olaylar;
        std::copy_if(v.begin(), v.end(), std::back_inserter(olaylar), [](const json& j) { return j.contains("olay"); });
        // Put back before anything else can be taken, so that a later wait for `seri.veri` or
        // `seri.kopma` still finds an event that came early. Action marks are not put back; they
        // are dropped with the next step.
        sayfa.geriKoy(std::move(olaylar));
        std::erase_if(v, [](const json& j) { return !j.contains("n"); });
        // After a timeout `v` is empty: the test fails here with the message text, and the caller
        // gets a null value instead of an access past the end.
        EXPECT_EQ(v.size(), 1u) << ileti;
        return v.empty() ? json() : v[0];
    }
    // Counts the loop-back ports in the order they were opened, closed ones included. An index
    // beyond them throws instead of reading past the end.
    std::shared_ptr<DonguPortVekili> port(size_t i) {
        std::lock_guard k(kilit);
        return acilanlar.at(i);
    }
    // Room for a wrong late event of a reading task.
    static void birAz() { std::this_thread::sleep_for(50ms); }

    OrtamKorumasi koruma{};
    GeciciKlasor veri;
    BellekSayfa sayfa;
    std::unique_ptr<Dagitici> dagitici;
    std::mutex kilit;
    std::vector<SeriBilgi> portlar;
    std::optional<std::string> listeHatasi, acmaHatasi;
    std::vector<AcmaCagrisi> acmalar;
    std::function<void(DonguPortVekili&)> acilanHazir;
    std::vector<std::shared_ptr<DonguPortVekili>> acilanlar;
    std::vector<std::string> eylemKaydi;
    std::shared_ptr<DurgunPortVekili> durgun = std::make_shared<DurgunPortVekili>();
    // The window's full-screen state as the dispatcher reads it.
    std::atomic<bool> tamEkranAcik{false}, kioskAcik{false};
};

// The shape of a successful reply. `n` is taken as JSON, not as an int, so that a number such as
// 2.5 can be expected back unchanged.
json basari(json n, json veri) { return {{"n", n}, {"ok", true}, {"veri", veri}}; }
json hata(json n, std::string h) { return {{"n", n}, {"ok", false}, {"hata", h}}; }
json eylem(std::string e) { return {{"eylem", e}}; }

TEST_F(Kopru, MesajTablosu) {
    // A device name need not be UTF-8: the reply carries U+FFFD instead of failing.
    portlar = {{"COM1", "Bilgisayarın seri portu"}, {"USB-TERAZI-1", "<b>Terazi</b>"}, {"ttyUSB\xff", ""}};
    std::string cokTasma = R"({"x":[)";
    for (int i = 0; i < 20; ++i) cokTasma += "1e400,-0.5E+999,1e-400,2.5,";
    cokTasma += R"(0],"s":"1e400","t":"seri.liste","n":7})";
    const json surum = {{"urun", "nakro"}, {"ad", "NAKRO"}, {"surum", "2.2.0"}};
    struct {
        const char* ad;
        std::string ileti;
        std::vector<json> beklenen;
    } tablo[] = {
        {"reply-bearing type", R"({"t":"surum","n":3})", {basari(3, surum)}},
        {"JSON string holding an object", R"("{\"t\":\"surum\",\"n\":4}")", {basari(4, surum)}},
        {"JSON string holding an array", R"("[1,2]")", {}},
        {"JSON string holding a string", R"("\"{}\"")", {}},
        {"array", R"([{"t":"surum","n":1}])", {}},
        {"number", "12", {}},
        {"null", "null", {}},
        {"not JSON", R"({"t":"surum",)", {}},
        {"empty text", "", {}},
        {"no number: answered with 0", R"({"t":"surum"})", {basari(0, surum)}},
        {"number echoed as it came", R"({"t":"surum","n":2.5})", {basari(2.5, surum)}},
        {"number as text counts as none", R"({"t":"surum","n":"7"})", {basari(0, surum)}},
        {"type compared with case", R"({"t":"Surum","n":1})", {}},
        {"unknown type", R"({"t":"yok","n":1})", {}},
        {"no type", R"({"n":1})", {}},
        {"type not a string", R"({"t":1,"n":1})", {}},
        {"dis https",
         R"({"t":"dis","url":"https://ornek.com/a","n":5})",
         {eylem("dis https://ornek.com/a"), basari(5, true)}},
        {"dis http", R"({"t":"dis","url":"http://ornek.com/"})", {eylem("dis http://ornek.com/"), basari(0, true)}},
        {"dis mailto", R"({"t":"dis","url":"mailto:a@b.c"})", {eylem("dis mailto:a@b.c"), basari(0, true)}},
        {"dis capital scheme", R"({"t":"dis","url":"HTTPS://ornek.com/","n":6})", {basari(6, true)}},
        {"dis other scheme", R"({"t":"dis","url":"file:///etc/passwd","n":7})", {basari(7, true)}},
        {"dis url not text", R"({"t":"dis","url":["https://x/"],"n":8})", {basari(8, true)}},
        {"port list as plain values",
         R"({"t":"seri.liste","n":9})",
         {basari(9, json::array({{{"ad", "COM1"}, {"aciklama", "Bilgisayarın seri portu"}},
                                 {{"ad", "USB-TERAZI-1"}, {"aciklama", "<b>Terazi</b>"}},
                                 {{"ad", "ttyUSB\xff"}, {"aciklama", ""}}}))}},
        {"write to a handle never given",
         R"({"t":"seri.yaz","k":41,"b64":"AA==","n":10})",
         {hata(10, "InvalidStateError: port kapalı")}},
        {"close of a handle not open", R"({"t":"seri.kapat","k":41,"n":11})", {basari(11, true)}},
        {"notification",
         R"({"t":"bildirim","baslik":"Yeni sipariş","govde":"Masa 4","n":12})",
         {eylem("bildirim Yeni sipariş|Masa 4"), basari(12, true)}},
        {"notification fields not text",
         R"({"t":"bildirim","baslik":5,"n":13})",
         {eylem("bildirim |"), basari(13, true)}},
        {"unread count, no reply", R"({"t":"okunmamis","n":12})", {eylem("okunmamis 12")}},
        {"unread count missing", R"({"t":"okunmamis"})", {eylem("okunmamis 0")}},
        {"unread count truncated", R"({"t":"okunmamis","n":3.9})", {eylem("okunmamis 3")}},
        {"unread count toward zero", R"({"t":"okunmamis","n":-2.7})", {eylem("okunmamis -2")}},
        {"unread count huge", R"({"t":"okunmamis","n":1e300})", {eylem("okunmamis 2147483647")}},
        {"invalid UTF-8 is not JSON", "{\"t\":\"bildirim\",\"baslik\":\"a\xff\",\"n\":14}", {}},
        {"close request without a runner", R"({"t":"pencere.kapat","n":1})", {}},
        {"full screen without a runner", R"({"t":"pencere.tamekran","n":15})", {basari(15, true)}},
    };
    for (const auto& t : tablo) {
        auto v = gonder(t.ileti);
        // The page parses the invalid byte as U+FFFD; compare with what it gets.
        EXPECT_EQ(json(v), json::parse(jsonMetni(t.beklenen))) << t.ad;
    }
}

TEST_F(Kopru, PortListesiHatasiVeBosListe) {
    // No ports is a success with an empty array, not null; `json::array()` is spelled out because
    // empty braces would make another value.
    EXPECT_EQ(yanit(R"({"t":"seri.liste","n":1})"), basari(1, json::array()));
    listeHatasi = "liste okunamadı";
    EXPECT_EQ(yanit(R"({"t":"seri.liste","n":2})"), hata(2, "liste okunamadı"));
}

TEST_F(Kopru, TamEkranYanitiDegisimdenOnceKapatYanitsiz) {
    int degisim = 0, kapanis = 0;
    auto v = gonder(R"({"t":"pencere.tamekran","n":2})", ADRES, [&] {
        // Looked at inside the callback, the one moment that tells the order: if the toggle came
        // first, the page would still be empty here.
        EXPECT_EQ(sayfa.hepsi().size(), 1u) << "the reply leaves before the toggle";
        ++degisim;
    });
    EXPECT_EQ(v, std::vector<json>{basari(2, true)});
    EXPECT_EQ(degisim, 1);
    // The close runner is called once and the page receives nothing, not even a reply numbered 0.
    EXPECT_TRUE(gonder(R"({"t":"pencere.kapat"})", ADRES, {}, [&] { ++kapanis; }).empty());
    EXPECT_EQ(kapanis, 1);
}

TEST_F(Kopru, AyarOkuVeYaz) {
    kioskAcik = true;
    // Only `baslat` changes between the calls. The other fields show that saving the choice leaves
    // the live window state alone.
    auto beklenen = [&](bool baslat) {
        return basari(1, {{"tamEkranBaslat", baslat},
                          {"tamEkran", false},
                          {"kiosk", true},
                          {"ad", "NAKRO"},
                          {"surum", "2.2.0"},
                          {"veri", veriKlasoru}});
    };
    // No choice in the state file: the product's default (off for NAKRO).
    EXPECT_EQ(yanit(R"({"t":"ayar.oku","n":1})"), beklenen(false));
    // A text, a number and null are each answered with true like a real choice. The state file and
    // the log checked below are what show that nothing was stored.
    for (const char* yanlis : {R"("true")", "1", "null"})
        EXPECT_EQ(yanit(std::string(R"({"t":"ayar.yaz","n":3,"tamEkranBaslat":)") + yanlis + "}"), basari(3, true));
    EXPECT_EQ(yanit(R"({"t":"ayar.yaz","n":4})"), basari(4, true));
    EXPECT_FALSE(durumOku().TamEkrBaslat.has_value()) << "only a JSON boolean is saved";
    EXPECT_TRUE(gunlukSatirlari().empty());

    EXPECT_EQ(yanit(R"({"t":"ayar.yaz","n":5,"tamEkranBaslat":true})"), basari(5, true));
    // The field is optional: this comparison holds for a stored true and fails for both a stored
    // false and no value.
    EXPECT_EQ(durumOku().TamEkrBaslat, true);
    EXPECT_EQ(yanit(R"({"t":"ayar.oku","n":1})"), beklenen(true));
    EXPECT_EQ(yanit(R"({"t":"ayar.yaz","n":6,"tamEkranBaslat":false})"), basari(6, true));
    // Two lines for the two accepted writes, oldest first. The four ignored ones before them added
    // none.
    EXPECT_EQ(gunlukSatirlari(),
              (std::vector<std::string>{"ayar: tam ekranda başlat = true", "ayar: tam ekranda başlat = false"}));
    tamEkranAcik = true;
    EXPECT_EQ(yanit(R"({"t":"ayar.oku","n":1})")["veri"]["tamEkran"], true);
}

TEST_F(Kopru, PortAcmaAlanKurallari) {
    // Numbers are cut toward zero: 9600.9 gives 9600 and -115200.5 gives -115200. `veri` is held
    // within an int, so 1e30 gives 2147483647, while `baud` has 64 bits and keeps 1e12. A missing
    // field or one of another type falls back to 9600, 8, 1 and an empty parity; true does not
    // count as a number.
    struct {
        std::string ileti;
        AcmaCagrisi beklenen;
    } tablo[] = {
        {R"({"t":"seri.ac","port":"COM3","baud":9600.9,"veri":7,"parite":"even","dur":2})",
         {"COM3", 9600, 7, 2, "even"}},
        {R"({"t":"seri.ac"})", {"", 9600, 8, 1, ""}},
        {R"({"t":"seri.ac","port":"COM4","baud":"19200","veri":true,"dur":null,"parite":1})", {"COM4", 9600, 8, 1, ""}},
        {R"({"t":"seri.ac","port":"COM5","baud":-115200.5,"veri":1e30})", {"COM5", -115200, 2147483647, 1, ""}},
        {R"({"t":"seri.ac","port":"COM6","baud":1e12})", {"COM6", 1000000000000, 8, 1, ""}},
    };
    for (const auto& t : tablo) {
        acmalar.clear();
        gonder(t.ileti);
        // The open is attempted inside `isle`, so the record is there as soon as `gonder` returns.
        // These messages carry no `n`.
        ASSERT_EQ(acmalar.size(), 1u) << t.ileti;
        EXPECT_EQ(acmalar[0], t.beklenen) << t.ileti;
    }
}

TEST_F(Kopru, AcYazOkuKapat) {
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM3","n":1})"), basari(1, 1));
    auto p = port(0);

    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1,"b64":"aGVsbG8=","n":2})"), basari(2, true));
    EXPECT_EQ(p->yazilanlar(), "hello");
    // The loop-back port echoes what was written. The event may have come while `yanit` was still
    // collecting, in which case `geriKoy` has kept it for this wait.
    ASSERT_TRUE(sayfa.bekle([](const json& j) { return j.value("olay", "") == "seri.veri"; }));
    EXPECT_EQ(sayfa.al_ve_temizle(), (std::vector<json>{{{"olay", "seri.veri"}, {"k", 1}, {"b64", "aGVsbG8="}}}));

    // Not base64, and a failing write: failures, nothing written.
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1,"b64":"***","n":3})")["ok"], false);
    p->yazmaHatasiVer("yazılamadı");
    // The handle is cut to a whole number, so 1.7 reaches port 1 and the device's own error text
    // comes back unchanged.
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1.7,"b64":"AA==","n":4})"), hata(4, "yazılamadı"));
    EXPECT_EQ(p->yazilanlar(), "hello");

    // One event per read of the one 512-byte buffer: never merged beyond it, never split below.
    std::string blok(1300, '\0');
    // The pattern runs through every byte value, zeros and bytes above 127 among them, so text
    // handling anywhere on the way would show.
    for (size_t i = 0; i < blok.size(); ++i) blok[i] = static_cast<char>(i * 7);
    p->gelen(blok);
    ASSERT_TRUE(sayfa.bekleHepsi([&](const std::vector<json>& v) {
        size_t n = 0;
        // Expects nothing but data events on the page at this point: reading `b64` from an object
        // without it is not allowed on a const value.
        for (const auto& j : v) n += base64Coz(j["b64"].get<std::string>())->size();
        return n >= blok.size();
    }));
    std::string birlesik;
    for (const auto& j : sayfa.al_ve_temizle()) {
        auto b = *base64Coz(j["b64"].get<std::string>());
        EXPECT_GE(b.size(), 1u);
        // 1300 bytes therefore need three events or more. How they are cut depends on timing, so
        // the test checks the bounds of each piece and the joined bytes, not a fixed number of
        // pieces.
        EXPECT_LE(b.size(), 512u);
        birlesik += b;
    }
    EXPECT_EQ(birlesik, blok);

    // Closing from the page: twice true, the reading task ends without a word.
    EXPECT_EQ(yanit(R"({"t":"seri.kapat","k":1,"n":5})"), basari(5, true));
    EXPECT_EQ(yanit(R"({"t":"seri.kapat","k":1,"n":6})"), basari(6, true));
    birAz();
    // The second close is answered with true because its handle is unknown by then; the device
    // itself was closed once.
    EXPECT_EQ(p->kapatmaSayisi(), 1);
    EXPECT_TRUE(sayfa.hepsi().empty()) << "no seri.kopma for a port the page closed";
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1,"b64":"AA==","n":7})"), hata(7, "InvalidStateError: port kapalı"));

    // Handles are never reused.
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM3","n":8})"), basari(8, 2));
    // One line for each open. Closing from the page, the refused text and the failed write leave
    // none.
    EXPECT_EQ(gunlukSatirlari(), (std::vector<std::string>{"seri port açıldı COM3", "seri port açıldı COM3"}));
}

TEST_F(Kopru, AcmaYanitiVerilerdenOnce) {
    // A device that talks at once: its first bytes must not reach the page before the handle.
    acilanHazir = [](DonguPortVekili& p) { p.gelen("ilk"); };
    // Sent without `yanit`, which sorts replies from events and would lose the order this test is
    // about.
    dagitici->isle(R"({"t":"seri.ac","port":"COM3","n":1})", ADRES, ADRES, {}, {});
    ASSERT_TRUE(sayfa.bekle([](const json& j) { return j.value("olay", "") == "seri.veri"; }));
    EXPECT_EQ(sayfa.hepsi(), (std::vector<json>{basari(1, 1), {{"olay", "seri.veri"}, {"k", 1}, {"b64", "aWxr"}}}));
}

TEST_F(Kopru, AcmaHatasiGunlugeVeSayfaya) {
    acmaHatasi = "Erişim engellendi.";
    // The page gets the reason behind a fixed opening and without the port name; the log line
    // below carries the name.
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM9","n":1})"), hata(1, "Seri port açılamadı: Erişim engellendi."));
    EXPECT_EQ(gunlukSatirlari(), std::vector<std::string>{"seri port açılamadı COM9: Erişim engellendi."});
    acmaHatasi.reset();
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM9","n":2})"), basari(2, 1)) << "a failed open uses no handle";
}

TEST_F(Kopru, KopanPortTekOlayVerir) {
    yanit(R"({"t":"seri.ac","port":"/dev/ttyUSB0","n":1})");
    yanit(R"({"t":"seri.ac","port":"/dev/ttyUSB1","n":2})");
    port(0)->gelen("son");
    // The bytes put in just before are still delivered: "son" arrives as c29u, and then the break
    // is reported.
    port(0)->kopar("aygıt çıkarıldı");
    ASSERT_TRUE(sayfa.bekle([](const json& j) { return j.value("olay", "") == "seri.kopma"; }));
    std::this_thread::sleep_for(50ms);  // room for a wrong second event
    EXPECT_EQ(sayfa.al_ve_temizle(), (std::vector<json>{{{"olay", "seri.veri"}, {"k", 1}, {"b64", "c29u"}},
                                                        {{"olay", "seri.kopma"}, {"k", 1}}}));
    // The dispatcher closes the broken port by itself, without a `seri.kapat` from the page. The
    // handle is forgotten too, as the refused write after this shows.
    EXPECT_EQ(port(0)->kapatmaSayisi(), 1);
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1,"b64":"AA==","n":3})"), hata(3, "InvalidStateError: port kapalı"));
    EXPECT_EQ(gunlukSatirlari().back(), "seri port koptu: aygıt çıkarıldı");

    // The close-all: every port closed and forgotten, their tasks end silently.
    dagitici->seriHepsiniKapat();
    birAz();
    EXPECT_EQ(port(1)->kapatmaSayisi(), 1);
    EXPECT_TRUE(dagitici->tablo().acikPortlar.empty());
    EXPECT_TRUE(sayfa.hepsi().empty());
    // Two opens and one break. The close-all adds no line for the port it closed.
    EXPECT_EQ(gunlukSatirlari().size(), 3u);
}

// A write answers success only when every byte went out; a stalled device holds up its own
// lane alone: other messages and other ports answer at once, its writes answer in order.
TEST_F(Kopru, DurgunAygitYalnizcaKendiSeridiniBekletir) {
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"DURGUN","n":1})"), basari(1, 1));
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM3","n":2})"), basari(2, 2));
    const std::string b64 = base64(std::string(5000, 'x'));
    auto zaman = std::chrono::steady_clock::now();
    // Goes to `isle` directly because these writes get no answer while the device stalls; `yanit`
    // would wait for one.
    auto yaz = [&](int n) {
        dagitici->isle(R"({"t":"seri.yaz","k":1,"n":)" + std::to_string(n) + R"(,"b64":")" + b64 + "\"}", ADRES, ADRES,
                       {}, {});
    };
    yaz(10);
    // The first write must have left the queue before the others are sent. Otherwise it would take
    // one of the waiting places and the refusal would come one write early.
    ASSERT_TRUE(durgun->basladi(1));
    for (int n = 11; n < 11 + int(seritYazmaSiniri); ++n) yaz(n);
    // One running and the lane's bound waiting: the next is refused at once.
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1,"b64":"AA==","n":40})"),
              hata(40, "veri gönderilemedi: yazma sırası dolu"));
    EXPECT_EQ(yanit(R"({"t":"surum","n":41})")["ok"], true);
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":2,"b64":"aGk=","n":42})"), basari(42, true));
    // This proves something as long as the limit lies below `yazmaDurgunlugu`; a longer limit
    // would also let a wait for the device pass.
    EXPECT_LT(std::chrono::steady_clock::now() - zaman, 900ms) << "nothing waited for the stalled device";
    // Index 0 is COM3 although its handle is 2, since the stalled device opened before it is not
    // counted by `port()`.
    EXPECT_EQ(port(0)->yazilanlar(), "hi");

    // The first write gives up after the stall time; the device is then let go, the rest pass
    // its stand-in at once (3 bytes each): every one fails, in the order sent.
    ASSERT_TRUE(sayfa.bekle([](const json& j) { return j.value("n", 0) == 10; }));
    durgun->birak();
    // 17 is the running write plus a bound of 16, numbers 10 to 26. It is written out here and
    // below, so a change of `seritYazmaSiniri` has to be carried into these places. The refused
    // number 40 was already taken by `yanit`.
    ASSERT_TRUE(sayfa.bekleHepsi([](const std::vector<json>& v) {
        return std::count_if(v.begin(), v.end(), [](const json& j) { return j.contains("n"); }) >= 17;
    }));
    std::vector<int> sira;
    for (const auto& j : sayfa.al_ve_temizle()) {
        if (!j.contains("n")) continue;
        // Each write got 3 of its 5000 bytes out. A part written counts as a failure, and the page
        // is not told how much went; the log is.
        EXPECT_EQ(j, hata(j["n"], "veri gönderilemedi: aygıt yanıt vermiyor"));
        sira.push_back(j["n"]);
    }
    std::vector<int> beklenen(17);
    std::iota(beklenen.begin(), beklenen.end(), 10);
    EXPECT_EQ(sira, beklenen);
    auto g = gunlukSatirlari();
    EXPECT_EQ(std::count(g.begin(), g.end(), "veri gönderilemedi: aygıt yanıt vermiyor (3 / 5000 bayt yazıldı)"), 17);
}

// Answers and port events carry the document key of the request; after a document change,
// what the earlier document asked gets no answer and its ports close, also one opened late.
TEST_F(Kopru, BelgeDegisinceOncekininYanitlariVePortlariGider) {
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM3","n":1,"b":"A"})"),
              json({{"n", 1}, {"ok", true}, {"veri", 1}, {"b", "A"}}));
    port(0)->gelen("x");
    ASSERT_TRUE(sayfa.bekle([](const json& j) { return j.contains("olay"); }));
    EXPECT_EQ(sayfa.al_ve_temizle(),
              (std::vector<json>{{{"olay", "seri.veri"}, {"k", 1}, {"b64", "eA=="}, {"b", "A"}}}));

    // Each message gets its identity on arrival, ahead of the document change, while `isle` runs
    // after it. That order is what makes the two messages late ones.
    auto once = dagitici->geldi();
    auto acma = dagitici->geldi();
    dagitici->belgeDegisti();
    dagitici->isle(R"({"t":"surum","n":2,"b":"A"})", ADRES, ADRES, {}, {}, once);
    dagitici->isle(R"({"t":"seri.ac","port":"COM3","n":3,"b":"A"})", ADRES, ADRES, {}, {}, acma);
    birAz();
    EXPECT_TRUE(sayfa.hepsi().empty());
    EXPECT_EQ(port(0)->kapatmaSayisi(), 1);
    // The device was really opened, since `port(1)` exists, and was then closed again instead of
    // being entered in the table.
    EXPECT_EQ(port(1)->kapatmaSayisi(), 1) << "opened for a document that is gone";
    EXPECT_TRUE(dagitici->tablo().acikPortlar.empty());
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM3","n":1,"b":"B"})")["veri"], 2) << "the late open took no handle";

    // The window's end joins every lane: a write under way on a stalled device has ended by the
    // time it returns, unanswered (no document is left to take it).
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"DURGUN","n":2,"b":"B"})")["veri"], 3);
    dagitici->isle(R"({"t":"seri.yaz","k":3,"n":3,"b":"B","b64":"AAAA"})", ADRES, ADRES, {}, {});
    // Without this wait the close-all could come before the write had begun, and the check of a
    // finished write would prove nothing.
    ASSERT_TRUE(durgun->basladi(1));
    auto sonraki = dagitici->geldi();
    dagitici->seriHepsiniKapat();
    // Read straight after the close-all with no wait in between, so the count shows that the write
    // had ended by then. The device holds back for 50 ms after a close to make a missing join
    // visible.
    EXPECT_EQ(durgun->bitenSayisi(), 1);
    // Nor does an open still under way at the end keep its device.
    dagitici->isle(R"({"t":"seri.ac","port":"COM3","n":4,"b":"B"})", ADRES, ADRES, {}, {}, sonraki);
    EXPECT_TRUE(sayfa.hepsi().empty());
    // Index 3 because four loop-back ports were opened: the first, the late one, the one for
    // document B and this one. The stalled device is not among them.
    EXPECT_EQ(port(3)->kapatmaSayisi(), 1);
}

// Notifications and counts take effect in the order they arrived, however their tasks run.
TEST_F(Kopru, BildirimVeSayilarGelisSirasiyla) {
    std::vector<std::pair<IletiKimligi, std::string>> iletiler;
    // Every third message is a notification and the others are counts, so the two kinds have to
    // share one order: 1 and 2 are counts, 3 is a notification, and so on.
    for (int i = 1; i <= 200; ++i) {
        auto m = i % 3 ? R"({"t":"okunmamis","n":)" + std::to_string(i) + "}"
                       : R"({"t":"bildirim","baslik":")" + std::to_string(i) + R"("})";
        iletiler.push_back({dagitici->geldi(), m});
    }
    // The last to arrive runs first, a surum in between gives its place at once.
    auto arada = dagitici->geldi();
    for (auto it = iletiler.rbegin(); it != iletiler.rend(); ++it) {
        dagitici->isle(it->second, ADRES, ADRES, {}, {}, it->first);
        std::lock_guard k(kilit);
        // Running backwards, every message but the last one run has an earlier one still missing,
        // so nothing may have taken effect. Once number 1 runs, the record must no longer be
        // empty. The lock is taken after `isle`, since the actions need it themselves.
        EXPECT_TRUE(eylemKaydi.empty() == (it + 1 != iletiler.rend()));
    }
    dagitici->isle(R"({"t":"surum","n":1})", ADRES, ADRES, {}, {}, arada);
    std::lock_guard k(kilit);
    ASSERT_EQ(eylemKaydi.size(), 200u);
    for (int i = 1; i <= 200; ++i)
        EXPECT_EQ(eylemKaydi[i - 1], (i % 3 ? "okunmamis " : "bildirim ") + std::to_string(i) + (i % 3 ? "" : "|"));
}

// The bounds of a message: text, nesting and values; a number beyond a double is an invalid
// message answered where it has a number; a 50 MB base64 write still passes.
TEST_F(Kopru, IletiSinirlari) {
    // The surrounding object is a level as well, hence one array fewer than asked: `ic(64)` is the
    // object and 63 arrays.
    auto ic = [](size_t derinlik) {
        return R"({"t":"surum","n":1,"x":)" + std::string(derinlik - 1, '[') + std::string(derinlik - 1, ']') + "}";
    };
    std::string cokDeger = R"({"t":"surum","n":1,"x":[)";
    // As many zeros as the limit allows, on top of the message's other values, so the total lies
    // just beyond it. The last comma is then turned into the closing bracket.
    for (size_t i = 0; i < iletiDegerSiniri; ++i) cokDeger += "0,";
    cokDeger.back() = ']';
    cokDeger += "}";
    // The filler alone has the permitted length; the 26 characters around it push the text over.
    std::string buyuk = R"({"t":"surum","n":1,"x":")" + std::string(iletiBoyuSiniri, 'a') + "\"}";
    std::string cokTasma = R"({"x":[)";
    // Each round has two numbers beyond a double, one too small for it and a plain one. The
    // "1e400" in `s` is text. The number 7 comes last, so the reply shows that the whole message
    // was read in spite of the overflows.
    for (int i = 0; i < 20; ++i) cokTasma += "1e400,-0.5E+999,1e-400,2.5,";
    cokTasma += R"(0],"s":"1e400","t":"seri.liste","n":7})";
    const json surum = {{"urun", "nakro"}, {"ad", "NAKRO"}, {"surum", "2.2.0"}};
    struct {
        const char* ad;
        std::string ileti;
        std::vector<json> beklenen;
        // The one log line the message must add; empty means that it must add none, as for a
        // message answered with an error.
        std::string gunluk;
    } tablo[] = {
        {"64 levels", ic(64), {basari(1, surum)}, ""},
        {"65 levels", ic(65), {}, "sayfa iletisi bırakıldı: iç içe düzey sayısı sınırı aşıldı"},
        {"65 levels inside a JSON string",
         json(ic(65)).dump(),
         {},
         "sayfa iletisi bırakıldı: iç içe düzey sayısı sınırı aşıldı"},
        {"too many values", cokDeger, {}, "sayfa iletisi bırakıldı: değer sayısı sınırı aşıldı"},
        {"over 64 MiB",
         buyuk,
         {},
         "sayfa iletisi bırakıldı: " + std::to_string(buyuk.size()) + " bayt, sınır 67108864"},
        {"1e400 after n", R"({"t":"surum","n":5,"x":1e400})", {hata(5, "geçersiz ileti: sayı çok büyük")}, ""},
        {"1e400 before n",
         R"({"x":[-1e400,2e999],"t":"seri.liste","n":6})",
         {hata(6, "geçersiz ileti: sayı çok büyük")},
         ""},
        {"many beyond a double, beside small and tiny ones", cokTasma, {hata(7, "geçersiz ileti: sayı çok büyük")}, ""},
        {"1e400 without n", R"({"t":"surum","x":1e400})", {}, ""},
        {"1e400 as n", R"({"t":"surum","n":1e400})", {}, ""},
    };
    for (const auto& t : tablo) {
        auto onceki = gunlukSatirlari().size();
        EXPECT_EQ(gonder(t.ileti), t.beklenen) << t.ad;
        auto g = gunlukSatirlari();
        if (!t.gunluk.empty())
            EXPECT_EQ(g, [&] {
                // Builds the expected log from the one just read: cut to its earlier length, then
                // the new line added. It matches when exactly one line was added with this text,
                // and earlier cases need not be listed again.
                auto o = g;
                o.resize(onceki);
                o.push_back(t.gunluk);
                return o;
            }()) << t.ad;
        else
            EXPECT_EQ(g.size(), onceki) << t.ad;
    }

    // 37,500,000 bytes, a multiple of 3, so the base64 text is exactly 50,000,000 characters
    // without padding.
    std::string veri(50'000'000 / 4 * 3, '\0');
    // `i * 31` alone repeats every 256 bytes. The added `i >> 9` shifts the pattern from one
    // 512-byte block to the next, so a swapped or doubled block would show.
    for (size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<char>(i * 31 + (i >> 9));
    EXPECT_EQ(yanit(R"({"t":"seri.ac","port":"COM3","n":1})"), basari(1, 1));
    // Switched off before the write, or the whole block would come back as data events.
    port(0)->yanki = false;
    EXPECT_EQ(yanit(R"({"t":"seri.yaz","k":1,"n":2,"b64":")" + base64(veri) + "\"}"), basari(2, true));
    // Compared inside `EXPECT_TRUE` so that a mismatch does not print millions of bytes.
    EXPECT_TRUE(port(0)->yazilanlar() == veri);
}

// ---- the process-wide functions --------------------------------------------------------------

class SayfaCalistirici {
public:
    SayfaCalistirici() {
        sayfaBaglantisiKur({.betikCalistir = [this](const std::string& b) {
            std::lock_guard k(kilit);
            betikler.push_back(b);
            kosul.notify_all();
            return true;
        }});
    }
    // The installed function captures this object, so it is taken out before the members go.
    ~SayfaCalistirici() { sayfaBaglantisiKur({}); }
    bool bekle(size_t n) {
        std::unique_lock k(kilit);
        return kosul.wait_for(k, 10s, [&] { return betikler.size() >= n; });
    }
    std::mutex kilit;
    std::condition_variable kosul;
    std::vector<std::string> betikler;
};

TEST(KopruSureci, YanitlarHavuzdanKorumaliCagriyla) {
    OrtamKorumasi koruma{};
    SayfaCalistirici c;
    const int adet = 2000;
    for (int i = 1; i <= adet; ++i)
        sayfaIletisi(R"({"t":"surum","n":)" + std::to_string(i) + "}", ADRES, ADRES, {}, {});
    ASSERT_TRUE(c.bekle(adet));
    // Time for a reply too many to arrive: `bekle` returns at 2000, and the exact count below
    // would catch a doubled one.
    std::this_thread::sleep_for(50ms);
    std::lock_guard k(c.kilit);
    ASSERT_EQ(c.betikler.size(), size_t(adet));
    // One place more than there are messages, so that the reply number is the index; place 0 stays
    // unused.
    std::vector<bool> goruldu(adet + 1);
    const std::string on = "window.__quorvinAl && window.__quorvinAl(";
    for (const auto& b : c.betikler) {
        ASSERT_TRUE(basliyor(b, on) && bitiyor(b, ")")) << b;
        // Cuts off the guarded call in front and the closing bracket behind, which leaves the JSON
        // argument.
        auto j = json::parse(b.substr(on.size(), b.size() - on.size() - 1));
        EXPECT_EQ(j["veri"]["urun"], "nakro");
        goruldu.at(j["n"].get<int>()) = true;
    }
    // Together with the exact count this shows that each number was answered once: 2000 scripts
    // and 2000 different numbers. The order is left open because the replies come from a pool.
    EXPECT_EQ(std::count(goruldu.begin() + 1, goruldu.end(), true), adet);
}

// A batch of the page script is split into its messages, in order; anything else stays one message.
TEST(KopruSureci, TopluIletiAyrilir) {
    using V = std::vector<std::string_view>;
    // The second row has a comma, brackets and an escaped quote inside a text and a nested list,
    // none of which may split a message. Where a batch is malformed, the whole text comes back as
    // one element instead of the parts that could be read.
    const std::vector<std::pair<std::string, V>> tablo = {
        {R"({"t":"surum","n":1})", {R"({"t":"surum","n":1})"}},
        {R"([{"n":1},{"n":2,"v":"a,]}\"b"},{"n":3,"l":[1,{"x":2}]}])",
         {R"({"n":1})", R"({"n":2,"v":"a,]}\"b"})", R"({"n":3,"l":[1,{"x":2}]})"}},
        {R"( [ {"n":1} , {"n":2} ] )", {R"({"n":1})", R"({"n":2})"}},
        {"[1,2]", {"[1,2]"}},                  // not objects: one message, dropped later
        {R"([{"n":1},])", {R"([{"n":1},])"}},  // an empty element
        {R"([{"n":1}]])", {R"([{"n":1}]])"}},  // unbalanced
        {R"([{"n":"1}])", {R"([{"n":"1}])"}},  // an open text
        {"[]", {"[]"}},
    };
    for (const auto& [metin, beklenen] : tablo) EXPECT_EQ(iletileriAyir(metin), beklenen) << metin;

    OrtamKorumasi koruma{};
    SayfaCalistirici c;
    sayfaIletisi(R"([{"t":"surum","n":1},{"t":"ayar.oku","n":2},{"t":"surum","n":3}])", ADRES, ADRES, {}, {});
    ASSERT_TRUE(c.bekle(3)) << testing::PrintToString(c.betikler);
    std::lock_guard k(c.kilit);
    std::vector<int> yanitlar;
    const std::string on = "window.__quorvinAl && window.__quorvinAl(";
    for (const auto& b : c.betikler)
        yanitlar.push_back(json::parse(b.substr(on.size(), b.size() - on.size() - 1))["n"]);
    // The messages of a batch may be answered in any order, so the numbers are sorted before the
    // comparison.
    std::sort(yanitlar.begin(), yanitlar.end());
    EXPECT_EQ(yanitlar, (std::vector<int>{1, 2, 3})) << "each message of the batch answered on its own";
}

TEST(KopruSureci, CalisticiYokkenSessizceDuser) {
    sayfaBaglantisiKur({});
    sayfayaGonder({{"olay", "ayarlar"}});  // nothing to see, nothing to crash
    seriHepsiniKapat();
    // Installed after the first object was sent. The single script expected below shows that the
    // earlier one was dropped and not kept for a later page.
    SayfaCalistirici c;
    sayfayaGonder({{"olay", "tamekran"}, {"v", true}, {"kiosk", false}});
    std::lock_guard k(c.kilit);
    // The keys stand in alphabetical order, not as sent, because `nlohmann::json` keeps an
    // object's keys sorted. That makes the exact text comparable.
    EXPECT_EQ(c.betikler,
              std::vector<std::string>{
                  R"(window.__quorvinAl && window.__quorvinAl({"kiosk":false,"olay":"tamekran","v":true}))"});
}

TEST(KopruBetigi, UrunNesnesiVeSabitBetik) {
    OrtamKorumasi koruma{"QUORVIN_BULUT_ADRES"};
    const std::string sabit(gomuluKaynak("kopru.js"));
    ASSERT_TRUE(basliyor(sabit, "(function () {"));
    auto betik = [] {
        std::string b = kopruBetigiUret();
        // The first ";\n" ends the product statement. It can't occur inside the object, since JSON
        // writes a line break within a text as an escape. What follows must be the embedded
        // script, byte for byte.
        auto son = b.find(";\n");
        return std::pair{b.substr(0, son), b.substr(son + 2)};
    };
    struct {
        const char* kod;
        std::optional<std::string> ortam;
        const char* beklenen;
    } tablo[] = {
        {"nakro", std::nullopt,
         R"(window.__quorvinUrun={"ad":"NAKRO","baslangic":"","kip":"yerel","kod":"nakro","kok":"","surum":"2.2.0"})"},
        {"ravik", std::nullopt,
         R"(window.__quorvinUrun={"ad":"RAVIK Kasa","baslangic":"giris","kip":"bulut","kod":"ravik","kok":"https://kasa.ravik.quorvin.com.tr/","surum":"2.2.0"})"},
        {"ravik", "http://Kasa.Deneme:8123/yol/a?b=1#c",
         R"(window.__quorvinUrun={"ad":"RAVIK Kasa","baslangic":"giris","kip":"bulut","kod":"ravik","kok":"http://Kasa.Deneme:8123/","surum":"2.2.0"})"},
        {"ravik", "https://u:p@[::1]:9/x",
         R"(window.__quorvinUrun={"ad":"RAVIK Kasa","baslangic":"giris","kip":"bulut","kod":"ravik","kok":"https://[::1]:9/","surum":"2.2.0"})"},
        {"ravik", "kasa.deneme/yol",  // not a URL: the catalogue's address stays
         R"(window.__quorvinUrun={"ad":"RAVIK Kasa","baslangic":"giris","kip":"bulut","kod":"ravik","kok":"https://kasa.ravik.quorvin.com.tr/","surum":"2.2.0"})"},
        {"ravik", "",
         R"(window.__quorvinUrun={"ad":"RAVIK Kasa","baslangic":"giris","kip":"bulut","kod":"ravik","kok":"https://kasa.ravik.quorvin.com.tr/","surum":"2.2.0"})"},
        {"lunet", "https://posta.deneme/\xff",
         R"(window.__quorvinUrun={"ad":"LUNET","baslangic":"posta","kip":"bulut","kod":"lunet","kok":"https://posta.deneme/","surum":"2.2.0"})"},
        {"dovel", "http://a\"b/",
         R"(window.__quorvinUrun={"ad":"DOVEL Masaüstü","baslangic":"","kip":"yerel","kod":"dovel","kok":"http://a\"b/","surum":"2.2.0"})"},
    };
    const char* eski = urunKodu;
    for (const auto& t : tablo) {
        urunKodu = t.kod;
        // Each row sets or removes the variable, so none inherits the value of the row before.
        if (t.ortam)
            ortamAyarla("QUORVIN_BULUT_ADRES", *t.ortam);
        else
            ortamSil("QUORVIN_BULUT_ADRES");
        auto [nesne, geri] = betik();
        EXPECT_EQ(nesne, t.beklenen) << t.kod << " " << t.ortam.value_or("-");
        EXPECT_EQ(geri, sabit);
    }
    // The product code is process-wide and other tests expect "nakro". The loop uses `EXPECT`
    // checks, which do not leave the function, so a failed row still gets here.
    urunKodu = eski;
}

}  // namespace
