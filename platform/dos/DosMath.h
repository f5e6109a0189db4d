// The math the loaders and the sequencer take from the C library, on the x87: the DOS program has
// no C library, and a host test holds these against the host's own.
#pragma once

namespace gf1::dos {

// 2 to the power x, in the x87's extended precision, rounded once to double.
double x87Exp2(double x);
// The nearest integer, halves away from zero (lround).
long roundHalfAway(double x);

} // namespace gf1::dos
