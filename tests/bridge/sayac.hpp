#pragma once
#include <chrono>
#include <thread>

// What a test of devices counts before and after: the threads and open handles of the process.
int izlekSayisi();
// The thread count once it has settled at `beklenen` (or after two seconds, whatever it is then):
// a joined thread's kernel task can outlive the join for a moment.
inline int izlekSayisiSonunda(int beklenen) {
    auto son = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = izlekSayisi();
    while (n != beklenen && std::chrono::steady_clock::now() < son) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = izlekSayisi();
    }
    return n;
}
int acikTutamacSayisi();  // file descriptors on Linux, kernel handles on Windows
