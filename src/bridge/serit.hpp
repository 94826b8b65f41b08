#pragma once
// One open port's lane: its own reading task and writing task, so that a device that stops
// taking or giving bytes holds up nothing but its own port. Writes run one at a time, in order.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/seri.hpp"
#include "core/gorev.hpp"

// Writes a lane holds beyond the running one, and their bytes: past either, a write is refused
// (one write of any size is taken when none waits).
inline constexpr size_t seritYazmaSiniri = 16;
inline constexpr size_t seritBaytSiniri = size_t{64} << 20;

class PortSeridi {
public:
    struct Ayar {
        std::shared_ptr<SeriPort> port;
        // Each chunk read (1 to 512 bytes), on the reading task.
        std::function<void(std::string_view)> veri;
        // The device failed a read (not after kapat), on the reading task; the lane is then
        // still open: whoever owns it closes it.
        std::function<void(const Hata&)> koptu;
    };
    // What became of one write: the count written or the device's error; none when the lane
    // closed before it ran.
    using YazmaSonucu = std::optional<Sonuc<size_t>>;

    explicit PortSeridi(Ayar ayar);
    // Closes the lane and joins both tasks. Never run on one of them.
    ~PortSeridi();
    PortSeridi(const PortSeridi&) = delete;
    PortSeridi& operator=(const PortSeridi&) = delete;

    // Starts the tasks (once; the port's owner first tells the page its handle).
    void baslat();
    // Queues a write; `bitti` is called on the writing task. When the lane is full or closed
    // nothing is queued and `bitti` is not called.
    enum class Kabul { sirada, dolu, kapali };
    Kabul yaz(std::string baytlar, std::function<void(YazmaSonucu)> bitti);
    // Closes the device once (waking a waiting read or write); queued writes end without
    // running. Returns without joining, so it may run on the lane's own tasks.
    void kapat();

    const std::shared_ptr<SeriPort>& port() const { return ayar.port; }

private:
    struct yazma {
        std::string baytlar;
        std::function<void(YazmaSonucu)> bitti;
    };
    void okumaGorevi();
    void yazmaGorevi();

    Ayar ayar;
    std::mutex kilit;
    std::condition_variable kosul;
    std::deque<yazma> sira;
    size_t siradakiBayt = 0;
    bool kapali = false;
    Gorev okuyucu, yazici;
};
