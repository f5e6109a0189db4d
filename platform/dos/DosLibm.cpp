// The C names of the math functions the program's sources call.
#include "platform/dos/DosMath.h"

extern "C" {

double exp2(double x) {
    return gf1::dos::x87Exp2(x);
}
long lround(double x) {
    return gf1::dos::roundHalfAway(x);
}
int abs(int x) {
    return x < 0 ? -x : x;
}
long labs(long x) {
    return x < 0 ? -x : x;
}

} // extern "C"
