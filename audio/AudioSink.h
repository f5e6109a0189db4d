// Where a render's frames go: a file, a stream. Frames are interleaved 16-bit stereo. (Live
// play pulls its frames on the sound device's own thread instead: see LiveOutput.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gf1 {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // False once the sink has failed; later frames are dropped.
    virtual bool write(const int16_t* interleavedStereo, size_t frames) = 0;
    // Flushes and closes, leaving a header that counts the frames written; idempotent. Each
    // backend's destructor calls it too.
    virtual void finish() = 0;
    virtual bool ok() const = 0;
    virtual const std::string& error() const = 0;
    virtual uint64_t framesWritten() const = 0;
};

} // namespace gf1
