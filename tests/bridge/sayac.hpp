#pragma once
// What a test of devices counts before and after: the threads and open handles of the process.
int izlekSayisi();
// The thread count once it has settled at `beklenen` (or after two seconds, whatever it is then):
// a joined thread's kernel task can outlive the join for a moment.
int izlekSayisiSonunda(int beklenen);
int acikTutamacSayisi();  // file descriptors on Linux, kernel handles on Windows
