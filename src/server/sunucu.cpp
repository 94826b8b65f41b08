#include "server/sunucu.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>

#include "core/ag.hpp"
#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/durum.hpp"
#include "core/gorev.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"

using namespace std::chrono_literals;

Sunucu& yerelSunucu = *new Sunucu;  // never destroyed: see the header

namespace {

// The products whose hosted application is reached at a known address.
const std::map<std::string, int, std::less<>> sabitPortlar = {{"nakro", 47811}, {"dovel", 47812}};

constexpr auto canlilikButcesi = 300ms;
constexpr auto baglantiZamanAsimi = 200ms;
constexpr auto denemeArasi = 100ms;
// How long a stop waits for a killed process to be gone, so that its port is free again.
constexpr auto olumBeklemesi = 5s;

json cevap(bool ok, std::string mesaj) { return json{{"ok", ok}, {"mesaj", std::move(mesaj)}}; }

}  // namespace

// One started server process, shared with the task that waits for its end.
struct Sunucu::Kayit {
    std::mutex m;
    std::condition_variable bittiKosul;
    std::unique_ptr<Surec> surec;  // released by the waiter once the process has ended
    long long kimlik = 0;
    bool bitti = false;
    HataVar sonuc;
};

namespace {

// portHazirMi of the readiness wait, which also ends as soon as the process has ended (a PHP
// that could not start) or the caller gave up.
bool hazirBekle(Sunucu::Kayit& kayit, int port, std::chrono::milliseconds butce, const Sinyal* vazgec) {
    auto son = std::chrono::steady_clock::now() + butce;
    auto bitti = [&] {
        std::lock_guard k(kayit.m);
        return kayit.bitti;
    };
    while (true) {
        if (bitti() || (vazgec && vazgec->kapaliMi())) return false;
        if (portAcikMi("127.0.0.1", port, baglantiZamanAsimi)) return !bitti();
        if (std::chrono::steady_clock::now() >= son) return false;
        std::unique_lock k(kayit.m);
        kayit.bittiKosul.wait_for(k, denemeArasi, [&] { return kayit.bitti; });
    }
}

}  // namespace

Sunucu::~Sunucu() {
    // Nobody waits here: at process end the waiter task may already be gone.
    if (!surec) return;
    std::lock_guard l(surec->m);
    if (!surec->bitti && surec->surec) surec->surec->oldur();
}

void Sunucu::servisAcikMiAyarla(std::function<bool()> denetleyici) {
    std::lock_guard l(servisKilit);
    servisAcikMi = std::move(denetleyici);
}

namespace {
std::string hataGunlugu() { return yolBirlestir(depoKlasoru(), "logs", "php-hata.log"); }
}  // namespace

void gunlukDondur(const std::string& yol, unsigned long long sinir) {
    auto boy = dosyaBoyutu(yol);
    if (!boy || *boy <= sinir) return;
    yenidenAdlandir(yol, yol + ".1");
}

std::vector<std::string> Sunucu::phpArg() const {
    return {"-d", "display_errors=0", "-d", "log_errors=1", "-d", "error_log=" + hataGunlugu()};
}

std::vector<std::string> Sunucu::ortam() const {
    std::function<bool()> denetleyici;
    {
        std::lock_guard l(servisKilit);
        denetleyici = servisAcikMi;
    }
    bool servis = denetleyici && denetleyici();

    std::vector<std::string> ekler = {
        "DOVEL_CONFIG=" + configDosyasi(),
        "DOVEL_DEPO=" + depoKlasoru(),
        "DOVEL_URUN=" + urun().Kod,
        "DOVEL_MASAUSTU_SURUM=" + std::string(programSurumu),
    };
    auto taban = ortamListesi();
    if (servis) {
        ekler.push_back("DOVEL_SERVIS=1");
    } else {
        // The flag must not reach PHP from the program's own environment either: replace any
        // inherited spelling (the platform's name rules) by one known entry and drop that.
        taban = ortamBirlestir(taban, {"DOVEL_SERVIS="});
        std::erase(taban, std::string("DOVEL_SERVIS="));
    }
    return ortamBirlestir(taban, ekler);
}

Sonuc<std::string> Sunucu::baslat(bool portuKoru, const Sinyal* vazgec) {
    // Held through the readiness wait. The state file's lock is taken inside it (port choice,
    // sign-in test), never the other way round.
    std::lock_guard l(kilit);
    durdurKilitsiz();
    if (!portuKoru || port == 0) port = sabitPort();

    auto php = phpYolu();
    if (php.empty()) return hataDon("PHP hazır değil");
    klasorOlustur(yolBirlestir(depoKlasoru(), "logs"), 0700);
    gunlukDondur(hataGunlugu(), ayar_.hataGunluguSiniri);

    // Another program listening there would answer the readiness wait in our server's place
    // while our PHP ends at once, which would count as started.
    if (auto d = Dinleyici::dinle("127.0.0.1", port))
        d->kapat();
    else
        return hataDon("Yerel sunucu başlatılamadı");

    auto uygulama = uygulamaKlasoru();
    SurecAyar ayar;
    ayar.program = php;
    ayar.argumanlar = phpArg();
    ayar.argumanlar.push_back("-S");
    ayar.argumanlar.push_back(bicim("127.0.0.1:%d", port));
    ayar.argumanlar.push_back(yolBirlestir(uygulama, "dovel-router.php"));
    ayar.ortam = ortam();
    ayar.klasor = uygulama;
    gizliKomut(ayar);
    // The server must not outlive the program, however it ends.
    ayar.programlaBiter = true;
    auto baslayan = surecBaslat(ayar);
    if (!baslayan) return hataDon(baslayan.error());

    auto kayit = std::make_shared<Kayit>();
    Surec* s = baslayan->get();
    kayit->kimlik = s->kimlik();
    kayit->surec = std::move(*baslayan);
    // It owns the shared record it fills. A stop (the program's end) kills the server, which
    // dies with the program in any case, so that the wait ends.
    auto bekleyen = [kayit, s](std::stop_token dur) {
        HataVar son;
        {
            std::stop_callback oldur(dur, [s] { s->oldur(); });
            son = s->bekle();
        }
        std::unique_ptr<Surec> birakilan;
        {
            std::lock_guard k(kayit->m);
            kayit->sonuc = son;
            kayit->bitti = true;
            birakilan = std::move(kayit->surec);
        }
        kayit->bittiKosul.notify_all();
    };
    // No task can start once the program is ending: the server then ends at once.
    if (!arkaPlanda("yerel sunucu süreci", bekleyen)) {
        s->oldur();
        bekleyen(std::stop_token());
    }
    surec = kayit;

    if (hazirBekle(*kayit, port, ayar_.hazirlikSuresi, vazgec)) return bicim("http://127.0.0.1:%d/", port);
    // After a failed first start the program ends: the process must not outlive it. A restart
    // keeps it, so that a late answer still counts at the next check.
    if (!portuKoru) durdurKilitsiz();
    return hataDon("Yerel sunucu başlatılamadı");
}

bool Sunucu::calisiyor() {
    std::lock_guard l(kilit);
    if (!surec) return false;
    {
        std::lock_guard k(surec->m);
        if (surec->bitti) return false;
    }
    // The watchdog asks every 2 s: the one regular moment to keep the error log bounded.
    gunlukDondur(hataGunlugu(), ayar_.hataGunluguSiniri);
    return portHazirMi(port, canlilikButcesi);
}

void Sunucu::durdur() {
    std::lock_guard l(kilit);
    durdurKilitsiz();
}

void Sunucu::durdurKilitsiz() {
    if (!surec) return;
    auto kayit = std::move(surec);
    surec.reset();
    std::unique_lock k(kayit->m);
    if (kayit->bitti || !kayit->surec) return;
    // Wait for the end so that a start right after this finds the port free.
    if (!kayit->surec->oldur()) kayit->bittiKosul.wait_for(k, olumBeklemesi, [&] { return kayit->bitti; });
}

int Sunucu::suankiPort() {
    std::lock_guard l(kilit);
    return port;
}

long long Sunucu::surecKimligi() {
    std::lock_guard l(kilit);
    return surec ? surec->kimlik : 0;
}

std::optional<HataVar> Sunucu::bitisDurumu() {
    std::lock_guard l(kilit);
    if (!surec) return std::nullopt;
    std::lock_guard k(surec->m);
    if (!surec->bitti) return std::nullopt;
    return surec->sonuc;
}

json Sunucu::cli(std::string_view islem, const json& parametreler) const {
    auto php = phpYolu();
    if (php.empty()) return cevap(false, "PHP hazır değil.");

    auto uygulama = uygulamaKlasoru();
    SurecAyar ayar;
    ayar.program = php;
    ayar.argumanlar = phpArg();
    ayar.argumanlar.push_back(yolBirlestir(uygulama, "cli", "masaustu.php"));
    ayar.argumanlar.push_back(std::string(islem));
    ayar.ortam = ortam();
    ayar.klasor = uygulama;
    gizliKomut(ayar);
    // Invalid UTF-8 in a field must not throw; it reaches PHP as U+FFFD.
    ayar.girdi = parametreler.dump(-1, ' ', false, json::error_handler_t::replace);
    ayar.ciktiYakala = true;

    // A hung command is killed and ends with its own message.
    ayar.programlaBiter = true;
    const auto sure = ayar_.cliSuresi;

    HataVar hata;
    std::string cikti;
    auto s = surecBaslat(ayar);
    if (!s) {
        hata = s.error();
    } else {
        std::shared_ptr<Surec> surec(std::move(*s));
        if (!surecBekle(*surec, sure)) {
            surec->oldur();
            surec->bekle();
            return cevap(false, "İşlem zaman aşımına uğradı; komut durduruldu.");
        }
        hata = surec->bekle();
        cikti = surec->cikti();
    }

    auto satirlar = bol(kirp(cikti), '\n');
    if (!satirlar.empty()) {
        auto son = jsonCoz(kirp(satirlar.back()));
        if (son && son->is_object()) return *son;
    }
    std::string mesaj = "İşlem başarısız";
    if (hata) mesaj += ": " + hata->metin;
    return cevap(false, mesaj);
}

int sabitPort() {
    int sabit = 0;
    if (auto it = sabitPortlar.find(urun().Kod); it != sabitPortlar.end()) sabit = it->second;
    int kayitli = durumOku().Port;
    int aday = kayitli > 0 ? kayitli : sabit;
    if (aday > 0) {
        if (auto d = Dinleyici::dinle("127.0.0.1", aday)) {
            d->kapat();
            return aday;
        }
    }
    int yeni = bosPort();
    // A failed write only means that the port is not remembered.
    durumDegistir([yeni](Durum& d) { d.Port = yeni; });
    return yeni;
}

int bosPort() {
    auto d = Dinleyici::dinle("127.0.0.1", 0);
    if (!d) return 0;
    int p = d->port();
    d->kapat();
    return p;
}

bool portHazirMi(int port, std::chrono::milliseconds butce) {
    auto son = std::chrono::steady_clock::now() + butce;
    while (true) {
        if (portAcikMi("127.0.0.1", port, baglantiZamanAsimi)) return true;
        if (std::chrono::steady_clock::now() >= son) return false;
        std::this_thread::sleep_for(denemeArasi);
        if (std::chrono::steady_clock::now() >= son) return false;
    }
}
