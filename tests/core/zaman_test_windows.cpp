// Windows under Wine: the zone of a process is the Linux TZ it was started with. A Windows
// child takes no zone from its environment block, so a Linux shell starts the fixture in between
// and leaves its output in a file (Wine gives no handle of a Linux child).
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "yanki_yardim.hpp"

namespace {
using unixAdiFn = char*(__cdecl*)(const wchar_t*);

std::optional<std::string> unixYolu(const std::string& yol) {
    static auto fn = reinterpret_cast<unixAdiFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn) return std::nullopt;
    auto g = utf16(yol);
    char* u = fn(reinterpret_cast<const wchar_t*>(g.c_str()));
    if (!u) return std::nullopt;
    std::string o(u);
    HeapFree(GetProcessHeap(), 0, u);
    return o;
}

std::string kabukTirnak(const std::string& s) {
    std::string o = "'";
    for (char c : s) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return o + "'";
}
}  // namespace

std::optional<std::string> bolgedeZamanMetinleri(const std::string& tz, long long an) {
    GeciciKlasor k;
    auto yanki = unixYolu(fiksturYolu("yanki"));
    auto hedef = unixYolu(k / "zaman.txt");
    if (!yanki || !hedef) return std::nullopt;  // not under Wine
    std::string komut = "TZ=" + kabukTirnak(tz) + " \"${WINELOADER:-wine}\" " + kabukTirnak(*yanki) + " zaman " +
                        std::to_string(an) + " >" + kabukTirnak(*hedef + ".yarim") + " && mv " +
                        kabukTirnak(*hedef + ".yarim") + " " + kabukTirnak(*hedef);
    auto satir = utf16("/bin/sh -c \"" + komut + "\"");
    std::wstring s(satir.begin(), satir.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, s.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "sh başlatılamadı";
        return std::string();
    }
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    auto son = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!varMi(k / "zaman.txt") && std::chrono::steady_clock::now() < son)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto v = dosyaOku(k / "zaman.txt");
    EXPECT_TRUE(v.has_value()) << "the fixture left no output";
    return v.value_or("");
}
