/*
 * Checks that common errno values get a fixed Turkish text, with EACCES and EPERM sharing one, and
 * that other codes fall back to the system's own wording.
 */
#include "core/sistem_hatasi.hpp"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SistemHatasi, SikHatalarTurkceDigerleriKutuphaneninSozuyle) {
    struct Durum {
        int e;
        const char* metin;
    };
    for (auto [e, metin] :
         {Durum{ENOENT, "böyle bir dosya ya da klasör yok"}, Durum{EACCES, "erişim izni yok"},
          Durum{EPERM, "erişim izni yok"}, Durum{ENOSPC, "diskte yer kalmadı"},
          Durum{EROFS, "disk yalnızca okunabilir"}, Durum{EBUSY, "dosya başka bir program tarafından kullanılıyor"},
          Durum{EEXIST, "dosya zaten var"}, Durum{ENAMETOOLONG, "dosya adı ya da yolu çok uzun"}}) {
        EXPECT_EQ(errnoAciklamasi(e), metin) << e;
    }
    // Outside the table: the library's words, never an empty text.
    EXPECT_FALSE(errnoTuru(EINVAL));
    EXPECT_FALSE(errnoAciklamasi(EINVAL).empty());
    // A code that is not in the table returns the fallback text unchanged.
    EXPECT_EQ(sistemHataAciklamasi(-12345, "sistemin sözü"), "sistemin sözü");
}
