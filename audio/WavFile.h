// A WAV file written by the program itself, in large writes into space reserved up front: a
// render to WAV loads no library, and the file system sees few, long writes.
#pragma once

#include "audio/AudioSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gf1 {

class WavFile : public AudioSink {
public:
    // Creates or empties `path` for 16-bit stereo at `rateHz`. `expectedFrames`: how long the
    // file is meant to become, at most WAV_MAX_FRAMES; more or fewer may come. Check ok().
    WavFile(const std::string& path, uint32_t rateHz, uint64_t expectedFrames);
    ~WavFile() override;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool write(const int16_t* interleavedStereo, size_t frames) override;
    // Writes what is held, puts the header right for the frames written and cuts the file
    // to them.
    void finish() override;
    bool ok() const override { return error_.empty(); }
    const std::string& error() const override { return error_; }
    uint64_t framesWritten() const override { return written_; }

private:
    bool flush();
    bool putAt(const uint8_t* bytes, size_t count, uint64_t offset);
    void fail(const char* what);

    std::string path_;
    int fd_ = -1;
    bool regular_ = false; // a file that seeks, not a named pipe
    uint32_t rateHz_;
    uint64_t announced_;
    uint64_t written_ = 0; // frames taken, held ones included
    uint64_t fileEnd_ = 0; // bytes on the file
    std::vector<uint8_t> held_;
    std::string error_;
};

} // namespace gf1
