// Rate conversion of interleaved 16-bit stereo frames (libsoxr, high quality), as a stream; the
// same input gives the same output, run after run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct soxr;

namespace gf1 {

struct SoxrCalls;

class Resampler {
public:
    Resampler(double inputRateHz, double outputRateHz);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool ok() const { return soxr_ != nullptr; }
    const std::string& error() const { return error_; }

    // Converts `frames` input frames and appends what comes out to `out`.
    void process(const int16_t* in, size_t frames, std::vector<int16_t>& out);
    // Appends the frames still held in the filter at the end of the stream.
    void drain(std::vector<int16_t>& out);

private:
    const SoxrCalls* calls_ = nullptr;
    soxr* soxr_ = nullptr;
    double ratio_;
    std::string error_;
};

} // namespace gf1
