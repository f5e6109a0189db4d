// A WAV or FLAC file of the card's output (libsndfile), chosen by the file name's ending.
#pragma once

#include "audio/AudioSink.h"

#include <cstdint>
#include <string>

struct sf_private_tag;

namespace gf1 {

class FileSink : public AudioSink {
public:
    // Opens `path` for 16-bit stereo at `rateHz`; ".wav" or ".flac" in any case. Check ok().
    FileSink(const std::string& path, uint32_t rateHz);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Files take whole hertz: the card's 617 400 / N is rounded down (19 293.75 -> 19 293).
    static uint32_t wholeHertz(double frameRateHz);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    uint64_t framesWritten() const { return frames_; }

    bool write(const int16_t* interleavedStereo, size_t frames) override;
    void finish() override;

private:
    sf_private_tag* file_ = nullptr;
    std::string error_;
    uint64_t frames_ = 0;
};

} // namespace gf1
