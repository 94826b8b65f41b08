#pragma once
// Child processes.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hata.hpp"

struct SurecAyar {
    std::string program;                            // path, or a name found on PATH
    std::vector<std::string> argumanlar;            // without the program name
    std::optional<std::vector<std::string>> ortam;  // "K=V" list; nullopt inherits
    std::string klasor;                             // working folder; empty inherits
    bool gizli = false;                             // Windows: STARTF_USESHOWWINDOW/SW_HIDE + CREATE_NO_WINDOW
    std::optional<std::string> girdi;               // standard input text; nullopt = null device
    bool ciktiYakala = false;                       // capture standard output (else null device)
    bool hataYakala = false;                        // capture standard error (else null device)
    // Dies with this program however it ends, killed included: a parent-death signal on Linux,
    // a kill-on-close job object on Windows. Not for installers, which must outlive us.
    bool programlaBiter = false;
};

struct SurecSonucu {
    int cikisKodu = -1;
    std::string cikti;
    std::string hataCikti;
};

// Safe to use from several threads: one may wait while others kill or ask. Destroying it leaves
// the child running (an installer outlives the program); a background task then drains the
// captured pipes and, on Linux, reaps the child when it ends, so that no zombie stays.
class Surec {
public:
    virtual ~Surec() = default;
    virtual long long kimlik() const = 0;  // pid
    // Waits for the end. Exit status 0 gives no error; otherwise "çıkış kodu N"
    // (a signal: "signal: killed" and the like).
    virtual HataVar bekle() = 0;
    virtual std::optional<int> cikisKodu() const = 0;  // after bekle
    // Output collected so far, when captured (complete after bekle).
    virtual std::string cikti() = 0;
    virtual std::string hataCikti() = 0;
    virtual HataVar oldur() = 0;  // hard kill; a process that has ended is no failure
    virtual bool calisiyorMu() = 0;
};

Sonuc<std::unique_ptr<Surec>> surecBaslat(const SurecAyar& ayar);

// Starts, feeds standard input, captures (the streams ayar asks for), waits. Error only when it
// cannot start; the exit status is in the result (-1 after a signal).
// Run by a background task, the command is killed once the task is asked to stop.
Sonuc<SurecSonucu> komutCalistir(const SurecAyar& ayar);

// Waits at most `sure` for the end; false when the process still runs then.
bool surecBekle(Surec& surec, std::chrono::milliseconds sure);

// Full path of a program found on PATH (and PATHEXT on Windows); empty when not found.
std::string yolundaBul(std::string_view ad);

// This process's id.
long long surecKimligim();
// Kills a process by id (a process that has ended is no failure).
HataVar kimlikleOldur(long long kimlik);
