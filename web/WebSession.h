// One module in the page: loaded under its file name, levelled, played on its own software card.
// The steps are those of a render (load, song end, level pass, card memory made present, the
// device prepared, zero pages back, start, render), so the frames are the same.
#pragma once

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "song/Song.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gf1 {

class WebSession {
public:
    // Loads the file of this name in the current folder, as `gf1play NAME` would.
    explicit WebSession(const std::string& fileName);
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

    int level(double seconds);
    SoundError start(double seconds, int volume);
    size_t render(int16_t* interleavedStereo, size_t frames);
    size_t renderPlanar(float* left, float* right, size_t frames);
    // Lets go of the card: the song stops where it is and later renders give nothing.
    void stop();

    uint64_t frame() const { return begun_ ? machine_.frame() - startFrame_ : 0; }
    uint64_t totalFrames() const { return totalFrames_; }
    double rateHz() { return machine_.frameRateHz(); }
    bool playing() const { return started_; }
    int masterVolume() const { return song_ ? song_->getMasterVolume() : 0; }
    void setMasterVolume(int volume);
    void stepPosition(int step);
    const Gf1Chip& chip() { return machine_.card().chip(); }

private:
    // The song's length to play: `seconds`, or the song to its end at most as long as a render.
    double lengthOf(double seconds) const;
    void fail(SoundError code, const std::string& cause);

    Machine machine_;
    HostedPlatform hosted_;
    GusDevice device_;
    std::unique_ptr<Song> song_;
    std::string title_;
    std::string info_;
    std::string errorMessage_;
    std::string errorCause_;
    double songSeconds_ = 0;
    uint64_t startFrame_ = 0;
    uint64_t totalFrames_ = 0;
    bool failed_ = false;
    bool started_ = false;
    bool begun_ = false; // started once; the frame count stays after a stop
    std::vector<int16_t> block_;
};

} // namespace gf1
