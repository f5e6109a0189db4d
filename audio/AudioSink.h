// Where the card's frames go: a file, a sound device. Frames are interleaved 16-bit stereo.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1 {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // False once the sink has failed; later frames are dropped.
    virtual bool write(const int16_t* interleavedStereo, size_t frames) = 0;
    // Flushes and closes; idempotent. Each backend's destructor calls it too.
    virtual void finish() = 0;
};

} // namespace gf1
