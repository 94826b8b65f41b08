#include "core/sistem_hatasi.hpp"

// Win32 error codes (winerror.h); the table needs only their numbers.
std::optional<SistemHatasi> sistemHataTuru(long kod) {
    switch (kod) {
        case 2:    // ERROR_FILE_NOT_FOUND
        case 3:    // ERROR_PATH_NOT_FOUND
        case 15:   // ERROR_INVALID_DRIVE
        case 53:   // ERROR_BAD_NETPATH
        case 161:  // ERROR_BAD_PATHNAME
            return SistemHatasi::bulunamadi;
        case 5:     // ERROR_ACCESS_DENIED
        case 1314:  // ERROR_PRIVILEGE_NOT_HELD
            return SistemHatasi::erisimYok;
        case 39:   // ERROR_HANDLE_DISK_FULL
        case 112:  // ERROR_DISK_FULL
            return SistemHatasi::diskDolu;
        case 19:  // ERROR_WRITE_PROTECT
            return SistemHatasi::saltOkunur;
        case 32:  // ERROR_SHARING_VIOLATION
        case 33:  // ERROR_LOCK_VIOLATION
            return SistemHatasi::kullanimda;
        case 80:   // ERROR_FILE_EXISTS
        case 183:  // ERROR_ALREADY_EXISTS
            return SistemHatasi::zatenVar;
        case 206:  // ERROR_FILENAME_EXCED_RANGE
            return SistemHatasi::cokUzun;
        default:
            return std::nullopt;
    }
}
