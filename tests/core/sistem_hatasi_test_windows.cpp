/*
 * Checks that Win32 error codes map to the right SistemHatasi kind, and that several codes may
 * share one, such as a missing file and a missing path.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "core/sistem_hatasi.hpp"

TEST(SistemHatasiWindows, Win32KodlariTabloya) {
    struct Durum {
        DWORD kod;
        SistemHatasi tur;
    };
    for (auto [kod, tur] :
         {Durum{ERROR_FILE_NOT_FOUND, SistemHatasi::bulunamadi}, Durum{ERROR_PATH_NOT_FOUND, SistemHatasi::bulunamadi},
          Durum{ERROR_ACCESS_DENIED, SistemHatasi::erisimYok}, Durum{ERROR_DISK_FULL, SistemHatasi::diskDolu},
          Durum{ERROR_WRITE_PROTECT, SistemHatasi::saltOkunur},
          Durum{ERROR_SHARING_VIOLATION, SistemHatasi::kullanimda}, Durum{ERROR_ALREADY_EXISTS, SistemHatasi::zatenVar},
          Durum{ERROR_FILE_EXISTS, SistemHatasi::zatenVar}, Durum{ERROR_FILENAME_EXCED_RANGE, SistemHatasi::cokUzun}}) {
        // The Win32 constants are DWORD here, hence the cast to long.
        EXPECT_EQ(sistemHataTuru(static_cast<long>(kod)), tur) << kod;
    }
    // An unlisted code gives no kind.
    EXPECT_FALSE(sistemHataTuru(ERROR_INVALID_FUNCTION));
}
