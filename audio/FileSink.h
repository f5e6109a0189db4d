// A WAV or FLAC file of the card's output (libsndfile), chosen by the file name's ending.
#pragma once

#include "audio/AudioSink.h"

#include <cstdint>
#include <string>

struct sf_private_tag;

namespace gf1 {

struct SndfileCalls;

class FileSink : public AudioSink {
public:
    // Opens `path` for 16-bit stereo at `rateHz`; ".wav" or ".flac" in any case. Check ok().
    // `expectedFrames` is how long the file is meant to become: a WAV that would pass what its
    // 32-bit sizes can count is written as RF64 from the start.
    FileSink(const std::string& path, uint32_t rateHz, uint64_t expectedFrames = 0);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Files take whole hertz: the card's 617 400 / N is rounded down (19 293.75 -> 19 293).
    static uint32_t wholeHertz(double frameRateHz);

    // True when `frames` of 16-bit stereo are more than a plain WAV's sizes can hold.
    static bool needsRf64(uint64_t frames);

    bool ok() const override { return error_.empty(); }
    const std::string& error() const override { return error_; }
    uint64_t framesWritten() const override { return frames_; }

    bool write(const int16_t* interleavedStereo, size_t frames) override;
    void finish() override;

private:
    const SndfileCalls* calls_ = nullptr;
    sf_private_tag* file_ = nullptr;
    std::string error_;
    uint64_t frames_ = 0;
};

} // namespace gf1
