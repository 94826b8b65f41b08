#include <windows.h>

#include "core/zaman.hpp"

// The C runtime's localtime reads a TZ variable in its own format and misreads zone names such as
// "Europe/Istanbul" (Wine passes the Linux TZ through); the system's zone rules are right.
YerelZaman yerelZaman(std::time_t t) {
    constexpr long long fark1601 = 11644473600LL;  // seconds from 1601 to 1970
    if (t < -fark1601) t = -fark1601;
    ULARGE_INTEGER u;
    u.QuadPart = static_cast<ULONGLONG>(t + fark1601) * 10000000ULL;
    FILETIME f{u.LowPart, u.HighPart};
    SYSTEMTIME utc{}, yerel{};
    FileTimeToSystemTime(&f, &utc);

    TIME_ZONE_INFORMATION tzi{};
    DYNAMIC_TIME_ZONE_INFORMATION d{};
    // The rules of the moment's own year (zones change their rules over the years).
    bool yillik =
        GetDynamicTimeZoneInformation(&d) != TIME_ZONE_ID_INVALID && GetTimeZoneInformationForYear(utc.wYear, &d, &tzi);
    if (!yillik) GetTimeZoneInformation(&tzi);
    if (!SystemTimeToTzSpecificLocalTime(&tzi, &utc, &yerel)) yerel = utc;

    YerelZaman y;
    FILETIME yf;
    if (SystemTimeToFileTime(&yerel, &yf)) {
        ULARGE_INTEGER yu;
        yu.LowPart = yf.dwLowDateTime;
        yu.HighPart = yf.dwHighDateTime;
        y.ofsetSaniye =
            static_cast<long>((static_cast<long long>(yu.QuadPart) - static_cast<long long>(u.QuadPart)) / 10000000LL);
    }
    y.tm.tm_year = yerel.wYear - 1900;
    y.tm.tm_mon = yerel.wMonth - 1;
    y.tm.tm_mday = yerel.wDay;
    y.tm.tm_hour = yerel.wHour;
    y.tm.tm_min = yerel.wMinute;
    y.tm.tm_sec = yerel.wSecond;
    y.tm.tm_wday = yerel.wDayOfWeek;
    static constexpr int ayBasi[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int yil = yerel.wYear;
    bool artik = (yil % 4 == 0 && yil % 100 != 0) || yil % 400 == 0;
    y.tm.tm_yday = ayBasi[y.tm.tm_mon] + yerel.wDay - 1 + (artik && yerel.wMonth > 2 ? 1 : 0);
    y.tm.tm_isdst = y.ofsetSaniye != -(tzi.Bias + tzi.StandardBias) * 60L ? 1 : 0;
    return y;
}
