// The DOS program's x87 math against the host's C library: the XM pitch table, which the
// sequencer computes from exp2 and lround at the start of a song, must come out the same.
#include "platform/dos/DosMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DosMath, XmOctaveFractionsEqualTheHostOnes) {
    // sequencer/xm/XmPitch.cpp: 65536 * 2^(i/768) for the 768 linear steps of an octave.
    for (int i = 0; i < 768; ++i) {
        const double x = double(i) / 768;
        ASSERT_EQ(gf1::dos::roundHalfAway(65536.0 * gf1::dos::x87Exp2(x)),
                  std::lround(65536.0 * std::exp2(x)))
            << "step " << i;
    }
}

// Rounded once from extended precision, against the host's rounding: a last-bit difference at
// most, which the table above shows does not reach a rounded pitch.
TEST(DosMath, Exp2IsWithinOneUnitInTheLastPlaceOfTheHost) {
    for (int i = -40000; i <= 40000; ++i) {
        const double x = i / 997.0, host = std::exp2(x), dos = gf1::dos::x87Exp2(x);
        ASSERT_TRUE(dos == host || dos == std::nextafter(host, dos)) << x;
    }
    EXPECT_EQ(gf1::dos::x87Exp2(0.0), 1.0);
    EXPECT_EQ(gf1::dos::x87Exp2(-1.0), 0.5);
    EXPECT_EQ(gf1::dos::x87Exp2(20.0), 1048576.0);
}

TEST(DosMath, RoundsHalvesAwayFromZeroAsLround) {
    for (double x : {0.0, 0.49999999999999994, 0.5, 1.5, 2.5, -0.5, -1.5, -2.4999, 1e9 + 0.5,
                     -1e9 - 0.5, 65535.5})
        EXPECT_EQ(gf1::dos::roundHalfAway(x), std::lround(x)) << x;
}

} // namespace
