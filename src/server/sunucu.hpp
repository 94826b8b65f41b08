#pragma once
// The local PHP server process and single command-line calls of the hosted application.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hata.hpp"
#include "core/json.hpp"
#include "server/sunucu_ayari.hpp"

// Moves the file to "<yol>.1" (replacing an older one) when it is larger than `sinir`; PHP opens
// its error log anew for every line, so the next line starts a fresh file.
void gunlukDondur(const std::string& yol, unsigned long long sinir);

class Sinyal;

class Sunucu {
public:
    explicit Sunucu(SunucuAyari ayar = varsayilanSunucuAyari()) : ayar_(std::move(ayar)) {}
    ~Sunucu();
    Sunucu(const Sunucu&) = delete;
    Sunucu& operator=(const Sunucu&) = delete;

    // (Re)starts the server and waits until it answers; gives "http://127.0.0.1:PORT/".
    // portuKoru true (restarts) keeps the port chosen before. The wait ends at once when the
    // process ends, and when vazgec is closed (the program is ending).
    Sonuc<std::string> baslat(bool portuKoru, const Sinyal* vazgec = nullptr);
    // The process exists, has not ended and accepts a connection on its port.
    bool calisiyor();
    // Kills the server process, if any; the port stays.
    void durdur();
    // The same for a caller that already holds kilit.
    void durdurKilitsiz();

    // Environment of every PHP process: the program's own, with the "DOVEL_" entries.
    std::vector<std::string> ortam() const;
    // The "-d" arguments that every PHP process gets first.
    std::vector<std::string> phpArg() const;
    // Runs one operation of the hosted application's command line; always an object.
    // Limited by the settings' cliSuresi: a command still running then is killed.
    json cli(std::string_view islem, const json& parametreler) const;

    // Whether the service sign-in period is open; set by the console. Unset means closed.
    void servisAcikMiAyarla(std::function<bool()> denetleyici);

    // For callers and tests that look at the controller.
    int suankiPort();
    long long surecKimligi();  // pid of the recorded process; 0 when none
    // End state of the recorded process: nullopt while it runs or when none is recorded,
    // else the wait's result (no error for exit status 0).
    std::optional<HataVar> bitisDurumu();

    // Serialises baslat, calisiyor and durdur; durdurKilitsiz is for a caller holding it.
    std::mutex kilit;

    // One started process and the end state its waiter records (defined in the source file).
    struct Kayit;

private:
    SunucuAyari ayar_;
    std::shared_ptr<Kayit> surec;  // the running process, or none
    int port = 0;

    mutable std::mutex servisKilit;
    std::function<bool()> servisAcikMi;
};

// Never destroyed: a background task may still ask it while the program ends.
extern Sunucu& yerelSunucu;

// The port for a fresh start: the stored one, else the product's fixed one, while free;
// otherwise a free port, which is remembered in the state file.
int sabitPort();
// A port that is free now, or 0.
int bosPort();
// Whether a connection to 127.0.0.1:port succeeds within the budget.
bool portHazirMi(int port, std::chrono::milliseconds butce);
