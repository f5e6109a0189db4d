#include "player/OutputLevel.h"

#include "emu/CpuFeatures.h"

#include <algorithm>

namespace gf1 {

namespace {

// Runs of a fixed length let the compiler keep the running extremes and the clamp count in
// vector registers, at -O2 too. Built twice, for AVX2 (twice the samples an instruction, a
// percent of a short render) and without, and chosen on first use: an ifunc would run before
// the sanitizers' runtimes are up.
[[gnu::always_inline]] inline void scanRuns(const int16_t* samples, size_t count, int32_t& peak,
                                            uint64_t& clipped) {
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

using Scan = void (*)(const int16_t* samples, size_t count, int32_t& peak, uint64_t& clipped);

void scanPlain(const int16_t* samples, size_t count, int32_t& peak, uint64_t& clipped) {
    scanRuns(samples, count, peak, clipped);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
[[gnu::target("avx2")]] void scanAvx2(const int16_t* samples, size_t count, int32_t& peak,
                                      uint64_t& clipped) {
    scanRuns(samples, count, peak, clipped);
}

Scan chooseScan() {
    return cpuHasAvx2() ? scanAvx2 : scanPlain;
}
#else
Scan chooseScan() {
    return scanPlain;
}
#endif

} // namespace

void OutputLevel::add(const int16_t* samples, size_t count) {
    static const Scan scan = chooseScan();
    scan(samples, count, peak, clipped);
}

} // namespace gf1
