// The level of what reached the output: the loudest sample and how many sat at the DAC's clamp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gf1 {

struct OutputLevel {
    int32_t peak = 0; // the largest magnitude, -32 768 counted as 32 768
    uint64_t clipped = 0;

    // Every rendered sample passes here: runs of a fixed length let the compiler keep the
    // running extremes and the clamp count in vector registers, at -O2 too.
    void add(const int16_t* samples, size_t count) {
        constexpr size_t RUN = 256; // two counts a sample at most: the run's fit in 16 bits
        size_t i = 0;
        for (; i + RUN <= count; i += RUN) {
            int16_t high = 0, low = 0;
            uint16_t clamps = 0;
            for (size_t j = 0; j < RUN; ++j) {
                const int16_t s = samples[i + j];
                high = std::max(high, s);
                low = std::min(low, s);
                clamps = uint16_t(clamps + (s == 32767) + (s == -32768));
            }
            peak = std::max({peak, int32_t(high), -int32_t(low)});
            clipped += clamps;
        }
        for (; i < count; ++i) {
            const int32_t s = samples[i];
            peak = std::max(peak, s < 0 ? -s : s);
            if (s == 32767 || s == -32768) ++clipped;
        }
    }
    // Relative to 32 768; silence reads as -inf.
    double peakDbfs() const { return 20.0 * std::log10(double(peak) / 32768.0); }

    // "peak -0.4 dBFS, 0 clipped samples"
    void print(std::FILE* out) const {
        std::fprintf(out, "gf1play: peak %.1f dBFS, %llu clipped samples\n", peakDbfs(),
                     static_cast<unsigned long long>(clipped));
    }
};

} // namespace gf1
