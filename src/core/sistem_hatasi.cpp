#include "core/sistem_hatasi.hpp"

#include <cerrno>
#include <system_error>

std::string_view sistemHataMetni(SistemHatasi tur) {
    switch (tur) {
        case SistemHatasi::bulunamadi:
            return "böyle bir dosya ya da klasör yok";
        case SistemHatasi::erisimYok:
            return "erişim izni yok";
        case SistemHatasi::diskDolu:
            return "diskte yer kalmadı";
        case SistemHatasi::saltOkunur:
            return "disk yalnızca okunabilir";
        case SistemHatasi::kullanimda:
            return "dosya başka bir program tarafından kullanılıyor";
        case SistemHatasi::zatenVar:
            return "dosya zaten var";
        case SistemHatasi::cokUzun:
            return "dosya adı ya da yolu çok uzun";
    }
    return {};
}

std::string sistemHataAciklamasi(long kod, std::string_view sistemin) {
    if (auto t = sistemHataTuru(kod)) return std::string(sistemHataMetni(*t));
    return std::string(sistemin);
}

std::optional<SistemHatasi> errnoTuru(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
            return SistemHatasi::bulunamadi;
        case EACCES:
        case EPERM:
            return SistemHatasi::erisimYok;
        case ENOSPC:
            return SistemHatasi::diskDolu;
        case EROFS:
            return SistemHatasi::saltOkunur;
        case EBUSY:
        case ETXTBSY:
            return SistemHatasi::kullanimda;
        case EEXIST:
            return SistemHatasi::zatenVar;
        case ENAMETOOLONG:
            return SistemHatasi::cokUzun;
        default:
            return std::nullopt;
    }
}

std::string errnoAciklamasi(int e) {
    if (auto t = errnoTuru(e)) return std::string(sistemHataMetni(*t));
    return std::generic_category().message(e);
}
