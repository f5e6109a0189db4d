/*
 * Plays a song on the rig, folds the interleaved stereo into mono and measures its pitch. Each
 * step takes the previous one's result, and no state is kept between calls.
 */
#include "SongRender.h"

#include <gtest/gtest.h>

namespace gf1::test {

std::vector<int16_t> render(CardRig& rig, Song& song, double seconds) {
    EXPECT_EQ(rig.device().prepareSong(song, 0), SND_OK);
    rig.device().startSong(song);
    std::vector<int16_t> out = rig.run(uint64_t(seconds * rig.frameRateHz()));
    rig.device().stopSong(song);
    EXPECT_EQ(rig.device().freeSong(song), SND_OK);
    return out;
}

std::vector<double> monoFrom(const std::vector<int16_t>& stereo, size_t firstFrame) {
    std::vector<double> mono;
    for (size_t f = firstFrame; f < stereo.size() / 2; ++f)
        mono.push_back(double(stereo[2 * f]) + stereo[2 * f + 1]);
    return mono;
}

double measuredHz(const std::vector<double>& signal, double rateHz) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0 && signal[i] >= 0) {
            // A straight line between the samples gives the crossing: -1 then 3 crosses 0.25 past
            // i - 1.
            double at = double(i - 1) + -signal[i - 1] / (signal[i] - signal[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    // Five crossings bound four cycles: over 400 samples at 44100 Hz that is 441 Hz.
    return crossings < 2 ? 0 : (crossings - 1) * rateHz / (last - first);
}

} // namespace gf1::test
