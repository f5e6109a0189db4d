// A WAV file written by the program itself, in large writes into space reserved up front: a
// render to WAV loads no library, and the file system sees few, long writes. A render meant to
// pass 4 GiB keeps room for RF64 in its header and becomes RF64 only if it does pass it: one
// stopped early is a plain WAV that every reader takes. Whatever happens (a full disk, a
// signal), the header counts the frames the file holds.
#pragma once

#include "audio/AudioSink.h"
#include "audio/WavHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gf1 {

class WavFile : public AudioSink {
public:
    // Creates or empties `path` for 16-bit stereo at `rateHz`. `expectedFrames`: how long the
    // file is meant to become; more or fewer may come, past WAV_MAX_FRAMES only when it was
    // meant to. `plainFrames` is where a file with room for RF64 becomes RF64 (0: the most its
    // 32-bit sizes count; a test names a few). Check ok().
    WavFile(const std::string& path, uint32_t rateHz, uint64_t expectedFrames,
            uint64_t plainFrames = 0);
    ~WavFile() override;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool write(const int16_t* interleavedStereo, size_t frames) override;
    // Writes what is held, puts the header right for the frames on the file and cuts the file
    // to them (after a failed write too).
    void finish() override;
    bool ok() const override { return error_.empty(); }
    const std::string& error() const override { return error_; }
    // Frames taken; once finished, the frames the file holds.
    uint64_t framesWritten() const override { return written_; }

private:
    bool flush();
    // Bytes written at `offset`, all of them unless a write failed.
    size_t putAt(const uint8_t* bytes, size_t count, uint64_t offset);
    void putHeader(uint64_t frames);
    void fail(const char* what);

    std::string path_;
    int fd_ = -1;
    bool regular_ = false; // a file that seeks, not a named pipe
    uint32_t rateHz_;
    uint64_t announced_;
    bool roomForRf64_ = false;
    uint64_t plainFrames_ = WAV_MAX_FRAMES;
    uint64_t headerBytes_ = WAV_HEADER_BYTES;
    uint64_t written_ = 0; // frames taken, held ones included
    uint64_t fileEnd_ = 0; // bytes on the file
    std::vector<uint8_t> held_;
    std::string error_;
};

} // namespace gf1
