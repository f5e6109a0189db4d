// The system's sound output (SDL2): an audio thread pulls frames from a source at the source's
// rate, converted to the rate the device runs at.
#pragma once

#include "audio/Resampler.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gf1 {

struct SdlCalls;

class LiveOutput {
public:
    // Fills `frames` interleaved stereo frames; runs on the audio thread.
    using Pull = std::function<void(int16_t* stereo, size_t frames)>;

    LiveOutput() = default;
    ~LiveOutput();
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // Opens the default output device, paused. False with error() when there is none.
    bool open(double sourceRateHz, Pull pull, int maxBufferMs = 50);
    void start();
    // Stops the audio thread for good: no pull runs after it returns true. A sound server that
    // stopped answering can hold the thread inside the sound library, and closing would wait
    // for it as long as the server stands still: after `bound` this gives up and returns
    // false. The thread may then still pull, so the process must end without touching what the
    // pull uses, and without destroying this output.
    bool close(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    // Reads pending device events; true once the device has gone away, or once the audio
    // thread has stopped asking for frames (SDL's PipeWire driver sends no event when the
    // server dies, it just stops calling back).
    bool deviceLost();
    // The process was stopped (Ctrl-Z) and has gone on: the callbacks that did not come while
    // it stood still are no sign of a lost output.
    void forgiveStall();

    int deviceRateHz() const { return deviceRateHz_; }
    int bufferFrames() const { return bufferFrames_; }
    const std::string& error() const { return error_; }
    const char* driverName() const;

private:
    static void callback(void* self, uint8_t* stream, int bytes);
    void fill(int16_t* out, size_t frames);

    const SdlCalls* sdl_ = nullptr; // loaded by the first open
    uint32_t device_ = 0;
    bool sdlStarted_ = false;
    bool lost_ = false;
    bool abandoned_ = false;             // a close that did not return in time: leave it alone
    std::atomic<int64_t> lastFillMs_{0}; // 0: not started
    int deviceRateHz_ = 0;
    int bufferFrames_ = 0;
    double sourceRateHz_ = 0;
    Pull pull_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<int16_t> source_;
    std::vector<int16_t> converted_; // frames converted but not played yet
    size_t convertedAt_ = 0;
    std::string error_;
};

} // namespace gf1
