// Small songs for the driver's tests.
#include "Songs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace gf1::test {

std::vector<uint8_t> sineCycle(size_t length, int amplitude) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        double phase = 2 * std::numbers::pi * double(i) / double(length);
        // The cast through int8_t keeps the sign as two's complement: length 4 at amplitude 120
        // gives 0x00, 0x78, 0x00, 0x88. An amplitude above 127 would not fit.
        bytes[i] = uint8_t(int8_t(std::lround(amplitude * std::sin(phase))));
    }
    return bytes;
}

ModSampleData loopedSine(size_t cycleLength, size_t cycles, int volume) {
    ModSampleData sampleData;
    for (size_t c = 0; c < cycles; ++c) {
        // A cycle ends one step before its phase returns to zero, so copies, and the loop over
        // them, join without a repeated sample.
        auto cycle = sineCycle(cycleLength);
        sampleData.data.insert(sampleData.data.end(), cycle.begin(), cycle.end());
    }
    sampleData.volume = volume;
    sampleData.loopStartBytes = 0;
    sampleData.loopLengthBytes = int(sampleData.data.size());
    return sampleData;
}

ModWriter toneSong(int period) {
    ModWriter writer(4);
    writer.orders({0});
    writer.sample(1, loopedSine());
    writer.cell(0, 0, 0, 1, period);
    return writer;
}

Loaded mustLoad(const ModWriter& writer) {
    Loaded loaded = loadMod(writer);
    // A failed load is recorded but doesn't end the test; the caller still gets the result.
    EXPECT_EQ(loaded.result, SND_OK);
    return loaded;
}

} // namespace gf1::test
