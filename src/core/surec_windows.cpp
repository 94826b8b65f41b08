#include <algorithm>
#include <mutex>
#include <thread>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/surec_ic.hpp"
#include "core/tutamac_windows.hpp"
#include "core/windows_ic.hpp"

using windowsIc::genis;
using windowsIc::sonNeden;

namespace {

// One argument after the rules of CommandLineToArgvW and the C runtime: quotes around it when it
// is empty or holds a blank, tab or quote; backslashes doubled only before a quote.
void argumanEkle(std::wstring& o, const std::wstring& a) {
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        o += a;
        return;
    }
    o += L'"';
    for (size_t i = 0;; ++i) {
        size_t ters = 0;
        while (i < a.size() && a[i] == L'\\') ++i, ++ters;
        if (i == a.size()) {
            o.append(ters * 2, L'\\');  // the closing quote follows
            break;
        }
        if (a[i] == L'"') {
            o.append(ters * 2 + 1, L'\\');
        } else {
            o.append(ters, L'\\');
        }
        o += a[i];
    }
    o += L'"';
}

// The program name is parsed differently (no backslash rules): only quotes around blanks.
Sonuc<std::wstring> komutSatiriKur(const std::string& program, const std::vector<std::string>& argumanlar) {
    std::wstring o, p = genis(program);
    if (p.find(L'"') != std::wstring::npos) return hataDon(hata("program adında tırnak olamaz: %s", program));
    if (p.empty() || p.find_first_of(L" \t") != std::wstring::npos)
        o = L"\"" + p + L"\"";
    else
        o = p;
    for (const auto& a : argumanlar) {
        o += L' ';
        argumanEkle(o, genis(a));
    }
    return o;
}

std::string_view adi(std::string_view g) { return g.substr(0, g.find('=', g.empty() ? 0 : 1)); }

int adKarsilastir(std::string_view a, std::string_view b) {
    auto ga = genis(a), gb = genis(b);
    return CompareStringOrdinal(ga.data(), static_cast<int>(ga.size()), gb.data(), static_cast<int>(gb.size()), TRUE) -
           2;
}

// Windows wants the block sorted by name, case-insensitively. Without SYSTEMROOT many programs
// (anything using sockets or crypto) fail, so it comes from our own environment when missing.
std::wstring ortamBlogu(std::vector<std::string> liste) {
    bool sistemKoku = std::any_of(liste.begin(), liste.end(),
                                  [](const std::string& g) { return adKarsilastir(adi(g), "SYSTEMROOT") == 0; });
    if (!sistemKoku)
        if (auto k = ortamVarsa("SYSTEMROOT")) liste.push_back("SYSTEMROOT=" + *k);
    std::stable_sort(liste.begin(), liste.end(),
                     [](const std::string& a, const std::string& b) { return adKarsilastir(adi(a), adi(b)) < 0; });
    std::wstring o;
    for (const auto& g : liste) {
        if (g.find('\0') != std::string::npos) continue;
        o += genis(g);
        o += L'\0';
    }
    if (o.empty()) o += L'\0';
    o += L'\0';
    return o;
}

bool dosyaMi(const std::string& yol) {
    DWORD oz = GetFileAttributesW(genis(yol).c_str());
    return oz != INVALID_FILE_ATTRIBUTES && !(oz & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> uzantilar() {
    std::vector<std::string> o;
    for (auto& u : bol(ortamDegeri("PATHEXT"), ';')) {
        auto k = kucukHarf(kirp(u));
        if (k.empty()) continue;
        if (k[0] != '.') k = "." + k;
        o.push_back(k);
    }
    if (o.empty()) o = {".com", ".exe", ".bat", ".cmd"};
    return o;
}

// The file itself when it has an extension, else (and then) with each PATHEXT extension.
std::string calistirilabilirBul(const std::string& yol, const std::vector<std::string>& uz) {
    size_t son = yol.find_last_of(":\\/.");
    if (son != std::string::npos && yol[son] == '.' && dosyaMi(yol)) return yol;
    for (const auto& u : uz)
        if (dosyaMi(yol + u)) return yol + u;
    return {};
}

bool ayiriciVar(std::string_view s) { return s.find_first_of(":\\/") != std::string_view::npos; }

// A child of this system: its process handle, open until the record goes, so that nothing acts
// on a reused pid.
struct Durum final : surecIc::SurecDurumu {
    NesneTutamaci surec;
    DWORD pid = 0;

    surecIc::Bitis sistemBekle() override {
        DWORD kodu = 0;
        bool ok = WaitForSingleObject(surec.al(), INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(surec.al(), &kodu);
        surecIc::Bitis b;
        if (!ok) {
            b.hata = hata("süreç beklenemedi: %s", sonNeden());
        } else {
            b.kod = static_cast<int>(kodu);
            if (kodu != 0) b.hata = surecIc::cikisHatasi(static_cast<long long>(kodu));
        }
        return b;
    }
    bool sistemdeBitti() override { return WaitForSingleObject(surec.al(), 0) != WAIT_TIMEOUT; }
};

void okuyucu(HANDLE h, Durum* d, std::string surecIc::SurecDurumu::*hedef) {
    NesneTutamaci t(h);
    char tampon[16384];
    DWORD n = 0;
    while (ReadFile(h, tampon, sizeof tampon, &n, nullptr) && n > 0) d->ekle(hedef, tampon, n);
}

void yazici(HANDLE h, std::string veri) {
    NesneTutamaci t(h);
    const char* p = veri.data();
    size_t kalan = veri.size();
    while (kalan > 0) {
        DWORD n = 0, parca = static_cast<DWORD>(std::min<size_t>(kalan, 1u << 20));
        if (!WriteFile(h, p, parca, &n, nullptr) || n == 0) break;  // the child closed its end
        p += n;
        kalan -= n;
    }
}

class WindowsSurec final : public surecIc::OrtakSurec {
public:
    explicit WindowsSurec(std::shared_ptr<Durum> d) : OrtakSurec(d), w(std::move(d)) {}
    long long kimlik() const override { return w->pid; }
    // The handle stays open until the state goes, so these never act on a reused pid.
    HataVar oldur() override {
        if (WaitForSingleObject(w->surec.al(), 0) == WAIT_OBJECT_0) return std::nullopt;
        if (!TerminateProcess(w->surec.al(), 1)) {
            auto neden = sonNeden();
            if (WaitForSingleObject(w->surec.al(), 0) == WAIT_OBJECT_0) return std::nullopt;
            return hata("süreç sonlandırılamadı: %s", neden);
        }
        return std::nullopt;
    }
    bool calisiyorMu() override { return !w->sistemdeBitti(); }

private:
    std::shared_ptr<Durum> w;  // the same record as OrtakSurec's, with this system's part
};

// Inheritable handles exist only while this lock is held, so that no other start of ours hands
// them to its child even where the handle list is not available.
std::mutex& baslatmaKilidi() {
    static std::mutex m;
    return m;
}

struct OzellikListesi {
    std::vector<char> bellek;
    LPPROC_THREAD_ATTRIBUTE_LIST liste = nullptr;
    bool kur(std::vector<HANDLE>& tutamaclar) {
        SIZE_T boy = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &boy);
        if (boy == 0) return false;
        bellek.resize(boy);
        auto l = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(bellek.data());
        if (!InitializeProcThreadAttributeList(l, 1, 0, &boy)) return false;
        liste = l;
        return UpdateProcThreadAttribute(l, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, tutamaclar.data(),
                                         tutamaclar.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~OzellikListesi() {
        if (liste) DeleteProcThreadAttributeList(liste);
    }
};

// The job of the children that die with us. Its handle is never closed: the system closes it when
// this process ends, however it ends, and the job then kills every process in it.
HANDLE birlikteBitenIs() {
    static HANDLE is = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (!h) return h;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION bilgi{};
        bilgi.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        NesneTutamaci is(h);
        if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &bilgi, sizeof bilgi))
            return HANDLE(nullptr);
        return is.birak();
    }();
    return is;
}

// The program's file: looked up on PATH for a bare name, else the path with the usual
// extensions; empty when there is none.
std::string programBul(const SurecAyar& ayar) {
    if (!ayiriciVar(ayar.program)) return yolundaBul(ayar.program);
    std::string yol = ayar.program;
    // A relative path means the same as after changing into the working folder (as on
    // Linux); CreateProcessW alone would take it from our own current folder.
    // A drive ("C:"), a UNC name or a leading separator ties the path to a root.
    bool kokVar = (yol.size() >= 2 && yol[1] == ':') || yol.front() == '\\' || yol.front() == '/';
    if (!ayar.klasor.empty() && !kokVar) yol = yolBirlestir(ayar.klasor, yol);
    return calistirilabilirBul(yol, uzantilar());
}

// The child's standard handles and window; the creation flags that go with them.
DWORD baslatmaBilgisiKur(STARTUPINFOEXW& si, HANDLE g, HANDLE c, HANDLE h, bool gizli) {
    si.StartupInfo.cb = sizeof(STARTUPINFOW);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = g;
    si.StartupInfo.hStdOutput = c;
    si.StartupInfo.hStdError = h;
    DWORD bayrak = CREATE_UNICODE_ENVIRONMENT;
    if (gizli) {
        si.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
        si.StartupInfo.wShowWindow = SW_HIDE;
        bayrak |= CREATE_NO_WINDOW;
    }
    return bayrak;
}

// The tasks that feed and read the child's pipes; they take our ends. False when no thread could
// be made: our ends are closed so that the child sees EOF, and it has been waited for.
bool boruGorevleriniBaslat(Durum& d, const SurecAyar& ayar, NesneTutamaci& girdi, NesneTutamaci& cikti,
                           NesneTutamaci& hataAkisi) {
    try {
        if (ayar.girdi) d.yazici = std::thread(yazici, girdi.birak(), *ayar.girdi);
        if (ayar.ciktiYakala) d.ciktiOkuyucu = std::thread(okuyucu, cikti.birak(), &d, &Durum::cikti);
        if (ayar.hataYakala) d.hataOkuyucu = std::thread(okuyucu, hataAkisi.birak(), &d, &Durum::hataCikti);
    } catch (...) {
        girdi.kapat();
        cikti.kapat();
        hataAkisi.kapat();
        d.bekle();
        return false;
    }
    return true;
}

}  // namespace

Sonuc<std::unique_ptr<Surec>> surecBaslat(const SurecAyar& ayar) {
    if (ayar.program.empty()) return hataDon("program adı boş");
    if (!ayar.klasor.empty() && !klasorMu(ayar.klasor))
        return hataDon(hata("çalışma klasörü bulunamadı: %s", ayar.klasor));
    std::string program = programBul(ayar);
    if (program.empty()) return hataDon(hata("program bulunamadı: %s", ayar.program));
    auto satir = komutSatiriKur(ayar.program, ayar.argumanlar);
    if (!satir) return hataDon(satir.error());
    std::vector<wchar_t> satirBellek(satir->begin(), satir->end());
    satirBellek.push_back(L'\0');
    std::wstring blok = ayar.ortam ? ortamBlogu(*ayar.ortam) : std::wstring();
    std::wstring klasor = genis(ayar.klasor);
    std::wstring uygulama = genis(program);

    auto d = std::make_shared<Durum>();
    NesneTutamaci girdiBizim, ciktiBizim, hataBizim;
    {
        std::lock_guard kilit(baslatmaKilidi());
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        DosyaTutamaci bos;
        NesneTutamaci girdiOnun, ciktiOnun, hataOnun;
        auto boru = [&](NesneTutamaci& okuma, NesneTutamaci& yazma, bool bizimOkuma) {
            HANDLE r = nullptr, w = nullptr;
            if (!CreatePipe(&r, &w, &sa, 0)) return false;
            okuma.sifirla(r);
            yazma.sifirla(w);
            SetHandleInformation(bizimOkuma ? r : w, HANDLE_FLAG_INHERIT, 0);
            return true;
        };
        if ((ayar.girdi && !boru(girdiOnun, girdiBizim, false)) ||
            (ayar.ciktiYakala && !boru(ciktiBizim, ciktiOnun, true)) ||
            (ayar.hataYakala && !boru(hataBizim, hataOnun, true)))
            return hataDon(hata("boru oluşturulamadı: %s", sonNeden()));
        if (!ayar.girdi || !ayar.ciktiYakala || !ayar.hataYakala) {
            bos.sifirla(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                    OPEN_EXISTING, 0, nullptr));
            if (!bos.gecerli()) return hataDon(hata("NUL açılamadı: %s", sonNeden()));
        }
        HANDLE g = ayar.girdi ? girdiOnun.al() : bos.al();
        HANDLE c = ayar.ciktiYakala ? ciktiOnun.al() : bos.al();
        HANDLE h = ayar.hataYakala ? hataOnun.al() : bos.al();
        std::vector<HANDLE> miras;
        for (HANDLE x : {g, c, h})
            if (std::find(miras.begin(), miras.end(), x) == miras.end()) miras.push_back(x);

        STARTUPINFOEXW si{};
        DWORD bayrak = baslatmaBilgisiKur(si, g, c, h, ayar.gizli);
        OzellikListesi ozellik;
        if (ozellik.kur(miras)) {
            si.StartupInfo.cb = sizeof si;
            si.lpAttributeList = ozellik.liste;
            bayrak |= EXTENDED_STARTUPINFO_PRESENT;
        }
        HANDLE is = ayar.programlaBiter ? birlikteBitenIs() : nullptr;
        // Suspended until it is in the job, so that nothing it starts escapes the job.
        if (is) bayrak |= CREATE_SUSPENDED;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(uygulama.c_str(), satirBellek.data(), nullptr, nullptr, TRUE, bayrak,
                            ayar.ortam ? blok.data() : nullptr, klasor.empty() ? nullptr : klasor.c_str(),
                            &si.StartupInfo, &pi))
            return hataDon(hata("program başlatılamadı: %s: %s", program, sonNeden()));
        NesneTutamaci surecT(pi.hProcess), iplik(pi.hThread);
        if (is) {
            // A child outside the job would outlive us: better not to run it at all.
            if (!AssignProcessToJobObject(is, surecT.al())) {
                auto neden = sonNeden();
                TerminateProcess(surecT.al(), 1);
                return hataDon(hata("program başlatılamadı: %s: %s", program, neden));
            }
            ResumeThread(iplik.al());
        }
        iplik.kapat();  // the child's first thread is not needed
        d->surec.sifirla(surecT.birak());
        d->pid = pi.dwProcessId;
    }  // the child's ends close here: only the child holds them now

    if (!boruGorevleriniBaslat(*d, ayar, girdiBizim, ciktiBizim, hataBizim))
        return hataDon("süreç için iş parçacığı başlatılamadı");
    return std::unique_ptr<Surec>(std::make_unique<WindowsSurec>(std::move(d)));
}

std::string yolundaBul(std::string_view ad) {
    std::string a(ad);
    if (a.empty()) return {};
    auto uz = uzantilar();
    if (ayiriciVar(a)) return calistirilabilirBul(a, uz);
    for (auto klasor : bol(ortamDegeri("PATH"), ';')) {
        if (klasor.size() >= 2 && klasor.front() == '"' && klasor.back() == '"')
            klasor = klasor.substr(1, klasor.size() - 2);
        if (klasor.empty()) continue;
        if (auto y = calistirilabilirBul(yolBirlestir(klasor, a), uz); !y.empty()) return y;
    }
    return {};
}

long long surecKimligim() { return static_cast<long long>(GetCurrentProcessId()); }

HataVar kimlikleOldur(long long kimlik) {
    NesneTutamaci h(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(kimlik)));
    if (!h) return std::nullopt;  // gone already
    BOOL ok = TerminateProcess(h.al(), 1);
    if (!ok) return Hata("süreç sonlandırılamadı");
    return std::nullopt;
}
