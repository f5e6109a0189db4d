// A WAV written front to back to a stream that may not seek (a pipe): its length is stated in
// the header before the frames, so the header is exact when that many frames follow.
#pragma once

#include "audio/AudioSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gf1 {

class WavStream : public AudioSink {
public:
    // Writes the header for `frames` 16-bit stereo frames at `rateHz` to `fd` (not closed here).
    WavStream(int fd, uint32_t rateHz, uint64_t frames);
    ~WavStream() override;
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    bool write(const int16_t* interleavedStereo, size_t frames) override;
    // Fewer frames than announced: the header is put right where the stream can seek, and the
    // rest is filled with silence where it can't, so the length stays true.
    void finish() override;
    bool ok() const override { return error_.empty(); }
    const std::string& error() const override { return error_; }
    uint64_t framesWritten() const override { return written_; }

private:
    bool put(const void* bytes, size_t count);

    int fd_;
    uint32_t rateHz_;
    uint64_t announced_;
    uint64_t written_ = 0;
    bool finished_ = false;
    std::string error_;
    std::vector<uint8_t> bytes_;
};

} // namespace gf1
