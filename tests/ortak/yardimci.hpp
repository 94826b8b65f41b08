#pragma once
// Shared helpers of the test suites.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

// Folder of the test executables and fixtures.
std::string testKlasoru();
// Build folder of the preset (product executables lie there).
std::string buildKlasoru();
// A fixture or product executable by its name without extension.
std::string fiksturYolu(std::string_view ad);
std::string urunYolu(std::string_view kod);
// A file of the source tree (for Wine with its drive letter).
std::string kaynakYolu(std::string_view goreli);
// Name suffix of executables on this platform ("" or ".exe").
std::string_view calistirilabilirEki();

// A free loopback port below the system's range for port 0: tests running beside this one bind
// port 0, so they are never handed it, and a listener found on it can only be the test's own.
int sakinPort();

// A fresh temporary folder, removed with everything in it at the end of the scope.
class GeciciKlasor {
public:
    GeciciKlasor();
    ~GeciciKlasor();
    GeciciKlasor(const GeciciKlasor&) = delete;
    GeciciKlasor& operator=(const GeciciKlasor&) = delete;
    const std::string& yol() const { return yol_; }
    std::string operator/(std::string_view ad) const;

private:
    std::string yol_;
};

// Polls until the condition holds or the time is up.
template <class F>
bool bekleKadar(F kosul, std::chrono::milliseconds sure) {
    auto son = std::chrono::steady_clock::now() + sure;
    while (!kosul()) {
        if (std::chrono::steady_clock::now() >= son) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
