// exp2 by the x87's own steps: 2^x = 2^n * 2^f with n the nearest integer and |f| <= 1/2, where
// f2xm1 gives 2^f - 1 and fscale the power of two, all in extended precision.
#include "platform/dos/DosMath.h"

namespace gf1::dos {

double x87Exp2(double x) {
    const long double value = x;
    long double whole;
    asm("frndint" : "=t"(whole) : "0"(value));
    const long double fraction = value - whole;
    long double power;
    asm("f2xm1" : "=t"(power) : "0"(fraction));
    power += 1;
    long double scaled;
    asm("fscale" : "=t"(scaled) : "0"(power), "u"(whole));
    return double(scaled);
}

long roundHalfAway(double x) {
    const double magnitude = x < 0 ? -x : x;
    long whole = long(magnitude);
    if (magnitude - double(whole) >= 0.5) ++whole;
    return x < 0 ? -whole : whole;
}

} // namespace gf1::dos
