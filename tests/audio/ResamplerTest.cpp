// Rate conversion as renders use it: the same frames give the same samples in every stream.
#include "audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace gf1::test {
namespace {

TEST(Resampler, TheSameFramesGiveTheSameSamples) {
    // A loud chord at the card's rate for 16 voices, to the CD rate, as --rate 44100 does.
    std::vector<int16_t> in(2 * 20000);
    for (size_t i = 0; i < in.size() / 2; ++i) {
        const double t = double(i) / 38587.5;
        in[2 * i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * t) +
                                        9000 * std::sin(2 * M_PI * 1375 * t)));
        in[2 * i + 1] = int16_t(std::lround(15000 * std::sin(2 * M_PI * 660 * t)));
    }
    auto convert = [&] {
        Resampler resampler(38587.5, 44100);
        EXPECT_TRUE(resampler.ok()) << resampler.error();
        std::vector<int16_t> out;
        for (size_t at = 0; at < in.size() / 2; at += 4096)
            resampler.process(in.data() + 2 * at, std::min<size_t>(4096, in.size() / 2 - at), out);
        resampler.drain(out);
        return out;
    };
    const std::vector<int16_t> first = convert();
    EXPECT_NEAR(double(first.size()) / 2, 20000 * 44100 / 38587.5, 2);
    for (int run = 0; run < 3; ++run)
        EXPECT_TRUE(convert() == first) << "run " << run;
}

} // namespace
} // namespace gf1::test
