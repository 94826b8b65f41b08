#pragma once
// What a test of devices counts before and after: the threads and open handles of the process.
int izlekSayisi();
int acikTutamacSayisi();  // file descriptors on Linux, kernel handles on Windows
