#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/gorev.hpp"
#include "core/linux_ic.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/surec_ic.hpp"
#include "core/tutamac_linux.hpp"

using linuxIc::neden;

extern char** environ;

namespace {

// Names as the exit texts give them ("signal: killed").
std::string sinyalAdi(int s) {
    switch (s) {
        case SIGHUP:
            return "hangup";
        case SIGINT:
            return "interrupt";
        case SIGQUIT:
            return "quit";
        case SIGILL:
            return "illegal instruction";
        case SIGTRAP:
            return "trace/breakpoint trap";
        case SIGABRT:
            return "aborted";
        case SIGBUS:
            return "bus error";
        case SIGFPE:
            return "floating point exception";
        case SIGKILL:
            return "killed";
        case SIGUSR1:
            return "user defined signal 1";
        case SIGSEGV:
            return "segmentation fault";
        case SIGUSR2:
            return "user defined signal 2";
        case SIGPIPE:
            return "broken pipe";
        case SIGALRM:
            return "alarm clock";
        case SIGTERM:
            return "terminated";
        default:
            return "signal " + std::to_string(s);
    }
}

// A child of this system: its pid, and whether it is reaped (its pid may be another's then).
struct Durum final : surecIc::SurecDurumu {
    pid_t pid = -1;

    std::mutex kilit;       // guards toplandi against kill of a reused pid
    bool toplandi = false;  // the child is reaped: its pid may belong to another process now

    surecIc::Bitis sistemBekle() override {
        // Wait without reaping, so that oldur may still signal this pid meanwhile.
        siginfo_t si{};
        int r;
        do r = ::waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOWAIT);
        while (r < 0 && errno == EINTR);
        int durum = 0;
        pid_t w;
        int e = 0;
        {
            std::lock_guard k(kilit);
            do w = ::waitpid(pid, &durum, 0);
            while (w < 0 && errno == EINTR);
            if (w < 0) e = errno;
            toplandi = true;
        }
        surecIc::Bitis b;
        if (w < 0) {
            b.hata = hata("süreç beklenemedi: %s", neden(e));
        } else if (WIFEXITED(durum)) {
            b.kod = WEXITSTATUS(durum);
            if (*b.kod != 0) b.hata = surecIc::cikisHatasi(*b.kod);
        } else if (WIFSIGNALED(durum)) {
            b.kod = -1;
            std::string m = "signal: " + sinyalAdi(WTERMSIG(durum));
            if (WCOREDUMP(durum)) m += " (core dumped)";
            b.hata = Hata(m);
        }
        return b;
    }

    bool sistemdeBitti() override {
        std::lock_guard k(kilit);
        if (toplandi) return true;
        siginfo_t si{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
        return si.si_pid != 0;
    }
};

void okuyucu(int fd, Durum* d, std::string surecIc::SurecDurumu::*hedef) {
    Fd sahip(fd);
    char tampon[16384];
    while (true) {
        ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        d->ekle(hedef, tampon, static_cast<size_t>(n));
    }
}

void yazici(int fd, std::string veri) {
    Fd sahip(fd);
    // A child that ends without reading would raise SIGPIPE in this process: block it here and
    // take the pending one, so that the write just fails with EPIPE.
    sigset_t boru, eski;
    sigemptyset(&boru);
    sigaddset(&boru, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &boru, &eski);
    const char* p = veri.data();
    size_t kalan = veri.size();
    while (kalan > 0) {
        ssize_t n = ::write(fd, p, kalan);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        kalan -= static_cast<size_t>(n);
    }
    sahip.kapat();
    timespec sifir{};
    while (sigtimedwait(&boru, nullptr, &sifir) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &eski, nullptr);
}

class LinuxSurec final : public surecIc::OrtakSurec {
public:
    explicit LinuxSurec(std::shared_ptr<Durum> d) : OrtakSurec(d), l(std::move(d)) {}
    long long kimlik() const override { return l->pid; }
    HataVar oldur() override {
        std::lock_guard k(l->kilit);
        if (l->toplandi) return std::nullopt;
        if (::kill(l->pid, SIGKILL) != 0 && errno != ESRCH) return hata("süreç sonlandırılamadı: %s", neden(errno));
        return std::nullopt;
    }
    bool calisiyorMu() override { return !l->sistemdeBitti(); }

private:
    std::shared_ptr<Durum> l;  // the same record as OrtakSurec's, with this system's part
};

bool calistirilabilirMi(const std::string& yol) {
    struct stat st {};
    return ::stat(yol.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

struct DosyaEylemleri {
    posix_spawn_file_actions_t fa;
    DosyaEylemleri() { posix_spawn_file_actions_init(&fa); }
    ~DosyaEylemleri() { posix_spawn_file_actions_destroy(&fa); }
};

struct SpawnOzellik {
    posix_spawnattr_t a;
    SpawnOzellik() { posix_spawnattr_init(&a); }
    ~SpawnOzellik() { posix_spawnattr_destroy(&a); }
};

struct Borular {
    Fd girdi[2], cikti[2], hata[2];
};

// PR_SET_PDEATHSIG fires when the thread that forked the child ends, not the process: children
// that must die with the program are forked by one task that lives until the program ends. Its
// stop (the end of the program) is then what ends those children.
class Catallayici {
public:
    static Catallayici& tek() {
        static Catallayici* c = new Catallayici();  // never destroyed: its task may outlive main
        return *c;
    }
    // Runs the job on the long-lived task and returns its result; here once the task has ended.
    pid_t calistir(const std::function<pid_t()>& is) {
        std::unique_lock k(m);
        if (!calisiyor) {
            k.unlock();
            return is();
        }
        auto no = ++sonIs;
        isler.push_back({no, &is});
        kosul.notify_all();
        kosul.wait(k, [&] { return sonuclar.contains(no) || !calisiyor; });
        if (auto it = sonuclar.find(no); it != sonuclar.end()) {
            pid_t p = it->second;
            sonuclar.erase(it);
            return p;
        }
        // The task ended before it took this job.
        std::erase_if(isler, [&](const auto& j) { return j.first == no; });
        k.unlock();
        return is();
    }

private:
    Catallayici() {
        {
            std::lock_guard k(m);
            calisiyor = true;
        }
        if (!arkaPlanda("süreç başlatıcı", [this](std::stop_token dur) { dongu(dur); })) {
            std::lock_guard k(m);
            calisiyor = false;
        }
    }
    void dongu(std::stop_token dur) {
        std::unique_lock k(m);
        while (kosul.wait(k, dur, [&] { return !isler.empty(); })) {
            auto [no, is] = isler.front();
            isler.pop_front();
            k.unlock();
            pid_t p = (*is)();
            k.lock();
            sonuclar[no] = p;
            kosul.notify_all();
        }
        calisiyor = false;
        kosul.notify_all();
    }
    std::mutex m;
    std::condition_variable_any kosul;
    std::deque<std::pair<unsigned long long, const std::function<pid_t()>*>> isler;
    std::map<unsigned long long, pid_t> sonuclar;
    unsigned long long sonIs = 0;
    bool calisiyor = false;
};

// fork + exec for a child with a parent-death signal (posix_spawn cannot set one). The child
// makes only async-signal-safe calls; everything it needs is prepared before the fork.
struct CatalAyar {
    const char* program;
    char** argv;
    char** envp;
    const char* klasor;      // null: inherited
    int girdi, cikti, hata;  // -1: the null device
    int hataBildir;          // the write end of a close-on-exec pipe: exec's errno lands there
    pid_t ebeveyn;
};

[[noreturn]] void catalCocugu(const CatalAyar& a) {
    sigset_t bos;
    sigemptyset(&bos);
    struct sigaction varsayilan {};
    varsayilan.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &varsayilan, nullptr);
    ::sigprocmask(SIG_SETMASK, &bos, nullptr);
    int e = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) e = errno;
    // The program may have ended between the fork and the prctl.
    if (!e && ::getppid() != a.ebeveyn) ::_exit(127);
    int bosAygit = e ? -1 : ::open("/dev/null", O_RDWR);
    if (!e && bosAygit < 0) e = errno;
    const int kaynak[3] = {a.girdi, a.cikti, a.hata};
    for (int fd = 0; fd < 3 && !e; ++fd) {
        int k = kaynak[fd] >= 0 ? kaynak[fd] : bosAygit;
        // dup2 onto itself keeps close-on-exec (a parent started without its standard streams).
        if (k == fd ? ::fcntl(fd, F_SETFD, 0) < 0 : ::dup2(k, fd) < 0) e = errno;
    }
    // Everything else closes at exec (the report pipe included).
    if (!e && ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) e = errno;
    if (!e && a.klasor && ::chdir(a.klasor) != 0) e = errno;
    if (!e) {
        ::execve(a.program, a.argv, a.envp);
        e = errno;
    }
    ssize_t r = ::write(a.hataBildir, &e, sizeof e);
    (void)r;
    ::_exit(127);
}

// Gives the pid, or -1 with the error number in hataNo.
pid_t catalBaslat(CatalAyar a, int& hataNo) {
    int u[2];
    if (::pipe2(u, O_CLOEXEC) != 0) {
        hataNo = errno;
        return -1;
    }
    Fd okuma(u[0]), yazma(u[1]);
    a.hataBildir = yazma.al();
    int forkHatasi = 0;  // errno belongs to the thread that forked
    pid_t pid = Catallayici::tek().calistir([&]() -> pid_t {
        a.ebeveyn = ::getpid();
        pid_t p = ::fork();
        if (p == 0) catalCocugu(a);
        if (p < 0) forkHatasi = errno;
        return p;
    });
    // Only the child holds the write end now: the read below ends at its exec or its report.
    yazma.kapat();
    if (pid < 0) {
        hataNo = forkHatasi;
        return -1;
    }
    int e = 0;
    ssize_t n;
    do n = ::read(okuma.al(), &e, sizeof e);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof e)) {
        // exec failed: reap the child, which ends at once.
        int durum;
        while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
        }
        hataNo = e;
        return -1;
    }
    return pid;
}

// The child's 0, 1 and 2: its ends of the pipes, or /dev/null; nothing else is inherited.
void dosyaEylemleriKur(posix_spawn_file_actions_t* fa, const SurecAyar& ayar, Borular& b) {
    if (ayar.girdi)
        posix_spawn_file_actions_adddup2(fa, b.girdi[0].al(), 0);
    else
        posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);
    if (ayar.ciktiYakala)
        posix_spawn_file_actions_adddup2(fa, b.cikti[1].al(), 1);
    else
        posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0);
    if (ayar.hataYakala)
        posix_spawn_file_actions_adddup2(fa, b.hata[1].al(), 2);
    else
        posix_spawn_file_actions_addopen(fa, 2, "/dev/null", O_WRONLY, 0);
    // Descriptors other parts of the program opened without close-on-exec stay with us.
    posix_spawn_file_actions_addclosefrom_np(fa, 3);
    if (!ayar.klasor.empty()) posix_spawn_file_actions_addchdir_np(fa, ayar.klasor.c_str());
}

// The tasks that feed and read the child's pipes; they take our ends. False when no thread could
// be made: our ends are closed so that the child sees EOF or EPIPE, and it has been waited for.
bool boruGorevleriniBaslat(Durum& d, const SurecAyar& ayar, Borular& b) {
    try {
        if (ayar.girdi) {
            d.yazici = std::thread(yazici, b.girdi[1].al(), *ayar.girdi);
            b.girdi[1].birak();
        }
        if (ayar.ciktiYakala) {
            d.ciktiOkuyucu = std::thread(okuyucu, b.cikti[0].al(), &d, &Durum::cikti);
            b.cikti[0].birak();
        }
        if (ayar.hataYakala) {
            d.hataOkuyucu = std::thread(okuyucu, b.hata[0].al(), &d, &Durum::hataCikti);
            b.hata[0].birak();
        }
    } catch (...) {
        for (Fd* u : {b.girdi, b.cikti, b.hata}) u[0].kapat(), u[1].kapat();
        d.bekle();
        return false;
    }
    return true;
}

}  // namespace

Sonuc<std::unique_ptr<Surec>> surecBaslat(const SurecAyar& ayar) {
    std::string program = ayar.program;
    if (program.empty()) return hataDon("program adı boş");
    if (!ayar.klasor.empty() && !klasorMu(ayar.klasor))
        return hataDon(hata("çalışma klasörü bulunamadı: %s", ayar.klasor));
    if (program.find('/') == std::string::npos) {
        program = yolundaBul(ayar.program);
        if (program.empty()) return hataDon(hata("program bulunamadı: %s", ayar.program));
    }

    // Every pipe end is close-on-exec; dup2 into 0, 1, 2 gives the child only its own ends.
    Borular b;
    auto boru = [](Fd* u) {
        int f[2];
        if (::pipe2(f, O_CLOEXEC) != 0) return false;
        u[0].sifirla(f[0]);
        u[1].sifirla(f[1]);
        return true;
    };
    if ((ayar.girdi && !boru(b.girdi)) || (ayar.ciktiYakala && !boru(b.cikti)) || (ayar.hataYakala && !boru(b.hata)))
        return hataDon(hata("boru oluşturulamadı: %s", neden(errno)));

    DosyaEylemleri fe;
    auto* fa = &fe.fa;
    dosyaEylemleriKur(fa, ayar, b);

    SpawnOzellik oz;
    sigset_t bos, hepsi;
    sigemptyset(&bos);
    sigfillset(&hepsi);
    posix_spawnattr_setsigmask(&oz.a, &bos);
    posix_spawnattr_setsigdefault(&oz.a, &hepsi);  // ignored signals (SIGPIPE) are not inherited
    posix_spawnattr_setflags(&oz.a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumanlar;
    argumanlar.push_back(ayar.program);
    argumanlar.insert(argumanlar.end(), ayar.argumanlar.begin(), ayar.argumanlar.end());
    std::vector<char*> argv;
    for (auto& a : argumanlar) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> ortam;
    std::vector<char*> envp;
    char** env = environ;
    if (ayar.ortam) {
        ortam = *ayar.ortam;
        for (auto& e : ortam) envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }

    pid_t pid = -1;
    int e = 0;
    if (ayar.programlaBiter) {
        CatalAyar c{program.c_str(),
                    argv.data(),
                    env,
                    ayar.klasor.empty() ? nullptr : ayar.klasor.c_str(),
                    ayar.girdi ? b.girdi[0].al() : -1,
                    ayar.ciktiYakala ? b.cikti[1].al() : -1,
                    ayar.hataYakala ? b.hata[1].al() : -1,
                    -1,
                    0};
        pid = catalBaslat(c, e);
    } else {
        e = ::posix_spawn(&pid, program.c_str(), fa, &oz.a, argv.data(), env);
    }
    if (e != 0 || pid < 0) return hataDon(hata("program başlatılamadı: %s: %s", program, neden(e)));

    auto d = std::make_shared<Durum>();
    d->pid = pid;
    b.girdi[0].kapat();
    b.cikti[1].kapat();
    b.hata[1].kapat();
    if (!boruGorevleriniBaslat(*d, ayar, b)) return hataDon("süreç için iş parçacığı başlatılamadı");
    return std::unique_ptr<Surec>(std::make_unique<LinuxSurec>(std::move(d)));
}

std::string yolundaBul(std::string_view ad) {
    std::string a(ad);
    if (a.empty()) return {};
    if (a.find('/') != std::string::npos) return calistirilabilirMi(a) ? a : std::string();
    for (const auto& klasor : bol(ortamDegeri("PATH"), ':')) {
        if (klasor.empty()) continue;  // an empty entry would mean the current folder
        std::string yol = yolBirlestir(klasor, a);
        if (calistirilabilirMi(yol)) return yol;
    }
    return {};
}

long long surecKimligim() { return ::getpid(); }

HataVar kimlikleOldur(long long kimlik) {
    if (kimlik <= 0) return Hata("geçersiz süreç");
    if (::kill(static_cast<pid_t>(kimlik), SIGKILL) != 0 && errno != ESRCH) return Hata("süreç sonlandırılamadı");
    return std::nullopt;
}
