// SDL2 audio with the frequency change allowed; libsoxr converts when the device runs at
// another rate than the card.
#include "audio/LiveOutput.h"

#include "audio/SdlCalls.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace gf1 {

namespace {

// Far beyond any device buffer: a callback this late means the output is gone.
constexpr int64_t STALLED_MS = 2000;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

LiveOutput::~LiveOutput() {
    if (!abandoned_) close();
}

bool LiveOutput::open(double sourceRateHz, Pull pull, int maxBufferMs) {
    sourceRateHz_ = sourceRateHz;
    pull_ = std::move(pull);
    sdl_ = sdlCalls(error_);
    if (sdl_ == nullptr) return false;
    if (sdl_->initSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        error_ = sdl_->getError();
        return false;
    }
    sdlStarted_ = true;

    SDL_AudioSpec want{}, got{};
    want.freq = int(sourceRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // The largest power of two that keeps the device buffer within the latency bound.
    int frames = 256;
    while (frames * 2 <= want.freq * maxBufferMs / 1000)
        frames *= 2;
    want.samples = uint16_t(frames);
    want.callback = &LiveOutput::callback;
    want.userdata = this;
    device_ = sdl_->openAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        error_ = sdl_->getError();
        close();
        return false;
    }
    deviceRateHz_ = got.freq;
    bufferFrames_ = got.samples;
    if (std::abs(double(deviceRateHz_) - sourceRateHz_) > 0.01) {
        resampler_ = std::make_unique<Resampler>(sourceRateHz_, double(deviceRateHz_));
        if (!resampler_->ok()) {
            error_ = "rate conversion: " + resampler_->error();
            close();
            return false;
        }
    }
    source_.resize(size_t(bufferFrames_) * 4 + 64);
    converted_.reserve(size_t(bufferFrames_) * 8 + 256);
    return true;
}

void LiveOutput::start() {
    if (device_ == 0) return;
    lastFillMs_.store(nowMs(), std::memory_order_relaxed);
    sdl_->pauseAudioDevice(device_, 0);
}

bool LiveOutput::close(std::chrono::milliseconds bound) {
    if (abandoned_) return false;
    if (device_ == 0 && !sdlStarted_) return true;
    // The closing thread gets copies only: it may outlive this object.
    struct Closing {
        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
    };
    auto closing = std::make_shared<Closing>();
    const SdlCalls* sdl = sdl_;
    const uint32_t device = device_;
    const bool started = sdlStarted_;
    std::thread closer([closing, sdl, device, started] {
        if (device != 0) sdl->closeAudioDevice(device); // waits for the audio thread
        if (started) sdl->quitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
        std::lock_guard lock(closing->mutex);
        closing->closed = true;
        closing->done.notify_one();
    });
    std::unique_lock lock(closing->mutex);
    if (!closing->done.wait_for(lock, bound, [&] { return closing->closed; })) {
        lock.unlock();
        closer.detach();
        abandoned_ = true;
        return false;
    }
    lock.unlock();
    closer.join();
    device_ = 0;
    sdlStarted_ = false;
    return true;
}

bool LiveOutput::deviceLost() {
    if (!sdlStarted_) return lost_;
    SDL_Event event;
    while (sdl_->pollEvent(&event))
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0 &&
            event.adevice.which == device_)
            lost_ = true;
    if (device_ != 0 && sdl_->getAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) lost_ = true;
    int64_t lastFill = lastFillMs_.load(std::memory_order_relaxed);
    // Not kept as lost: a stop of the whole process looks the same until forgiveStall.
    const bool stalled = device_ != 0 && lastFill != 0 && nowMs() - lastFill > STALLED_MS;
    return lost_ || stalled;
}

void LiveOutput::forgiveStall() {
    if (lastFillMs_.load(std::memory_order_relaxed) != 0)
        lastFillMs_.store(nowMs(), std::memory_order_relaxed);
}

const char* LiveOutput::driverName() const {
    const char* name = sdlStarted_ ? sdl_->getCurrentAudioDriver() : nullptr;
    return name != nullptr ? name : "none";
}

void LiveOutput::callback(void* self, uint8_t* stream, int bytes) {
    auto* output = static_cast<LiveOutput*>(self);
    output->lastFillMs_.store(nowMs(), std::memory_order_relaxed);
    output->fill(reinterpret_cast<int16_t*>(stream), size_t(bytes) / 4);
}

void LiveOutput::fill(int16_t* out, size_t frames) {
    if (!resampler_) {
        pull_(out, frames);
        return;
    }
    while ((converted_.size() - convertedAt_) / 2 < frames) {
        if (convertedAt_ > 0) {
            converted_.erase(converted_.begin(), converted_.begin() + std::ptrdiff_t(convertedAt_));
            convertedAt_ = 0;
        }
        size_t want = frames - converted_.size() / 2;
        size_t in = std::min(source_.size() / 2,
                             size_t(std::ceil(double(want) * sourceRateHz_ / deviceRateHz_)) + 16);
        pull_(source_.data(), in);
        resampler_->process(source_.data(), in, converted_);
    }
    std::memcpy(out, converted_.data() + convertedAt_, frames * 4);
    convertedAt_ += frames * 2;
}

} // namespace gf1
