#include <time.h>

#include "core/zaman.hpp"

YerelZaman yerelZaman(std::time_t t) {
    // localtime_r alone need not re-read TZ; tzset makes a changed TZ take effect.
    ::tzset();
    YerelZaman y;
    if (!::localtime_r(&t, &y.tm)) {
        ::gmtime_r(&t, &y.tm);
        return y;
    }
    y.ofsetSaniye = y.tm.tm_gmtoff;
    return y;
}
