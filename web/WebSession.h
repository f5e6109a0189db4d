// One module in the page: loaded from its bytes under its file name, levelled, played on its own
// software card. Its length, level pass and run on the card are those of a render (CardRun), so
// the frames are the same.
#pragma once

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/CardRun.h"
#include "song/Song.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gf1 {

class WebSession {
public:
    // Loads the module's bytes as `gf1play NAME` loads the file (the name's ending counts, and
    // the causes are the same); the bytes are copied.
    WebSession(const std::string& fileName, const uint8_t* bytes, size_t size);
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    bool failed() const { return failed_; }
    const std::string& errorMessage() const { return errorMessage_; }
    const std::string& errorCause() const { return errorCause_; }

    const std::string& title() const { return title_; }
    const std::string& info() const { return info_; }
    int channels() const { return song_ ? int(song_->channelCount) : 0; }
    double songSeconds() const { return songSeconds_; }
    const Song* song() const { return song_.get(); }

    // `seconds`: at most this much of the song (0: to its end, at most as long as a render).
    int level(double seconds);
    SoundError start(double seconds, int volume);
    // After a start: how the card holds samples that did not fit as loaded, as the terminal says
    // it after "gf1play: FILE: "; empty when it holds them as they are.
    const std::string& note() const { return note_; }
    size_t render(int16_t* interleavedStereo, size_t frames);
    size_t renderPlanar(float* left, float* right, size_t frames);
    // Lets go of the card: the song stops where it is and later renders give nothing.
    void stop();

    uint64_t frame() const { return run_ ? run_->frame() : 0; }
    uint64_t totalFrames() const { return run_ ? run_->totalFrames() : 0; }
    double rateHz() { return machine_.frameRateHz(); }
    bool playing() const { return started_; }
    int masterVolume() const { return song_ ? song_->getMasterVolume() : 0; }
    void setMasterVolume(int volume);
    void stepPosition(int step);
    const Gf1Chip& chip() { return machine_.card().chip(); }

private:
    RunLength lengthOf(double seconds) const;
    void fail(SoundError code, const std::string& cause);

    Machine machine_;
    HostedPlatform hosted_;
    GusDevice device_;
    std::unique_ptr<Song> song_;
    std::string title_;
    std::string info_;
    std::string errorMessage_;
    std::string errorCause_;
    std::string note_;
    double songSeconds_ = 0;
    std::optional<CardRun> run_; // the last start's; its frame count stays after a stop
    bool failed_ = false;
    bool started_ = false;
    std::vector<int16_t> block_;
};

} // namespace gf1
