// The level of what reached the output: the loudest sample and how many sat at the DAC's clamp.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace gf1 {

struct OutputLevel {
    int32_t peak = 0; // the largest magnitude, -32 768 counted as 32 768
    uint64_t clipped = 0;

    // Every rendered sample passes here.
    void add(const int16_t* samples, size_t count);
    // Relative to 32 768; silence reads as -inf.
    double peakDbfs() const { return 20.0 * std::log10(double(peak) / 32768.0); }

    // "peak -0.4 dBFS, 0 clipped samples"
    std::string describe() const {
        char text[96];
        std::snprintf(text, sizeof text, "peak %.1f dBFS, %llu clipped samples", peakDbfs(),
                      static_cast<unsigned long long>(clipped));
        return text;
    }
};

} // namespace gf1
