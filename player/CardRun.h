// A song's run on the software card, as the render, the level pass, live play and the page all
// make one: how long it plays and how much of it the level pass hears, then the master volume
// set, the card memory made present, the song prepared, the zero pages given back, the song
// started and rendered to its length. One sequence for all of them is what makes their frames
// the same.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "player/SongSession.h"
#include "song/Song.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace gf1 {

// How long a run without a length of its own plays at most, looping or not.
inline constexpr double LONGEST_RUN_SECONDS = 1800;

struct RunLength {
    double seconds;     // the card time the run plays
    double passSeconds; // what the level pass plays: the song once at most
};

// `seconds`: at most this much (0: to the song's end, at most `maxSeconds`); `loop`: on past
// the song's end, to `seconds` (or `maxSeconds`).
RunLength runLength(double songSeconds, double seconds, bool loop, double maxSeconds);

class CardRun {
public:
    // The song at master volume `volume` (0..255), prepared on the device; result() says how
    // that went. The device must be the one on `machine`.
    CardRun(SoundDevice& device, Machine& machine, Song& song, int32_t extraVoices, int volume);
    CardRun(const CardRun&) = delete;
    CardRun& operator=(const CardRun&) = delete;

    SoundError result() const { return session_->result(); }
    // The device's session, for a caller that starts and ends the song itself (live play).
    SongSession& session() { return *session_; }
    // After a good prepare: the card's rate, which follows the voice count that prepare set.
    double rateHz() const { return rateHz_; }
    // `seconds` of card time in frames of that rate.
    uint64_t framesOf(double seconds) const;

    // Starts the song, to play `seconds` of card time, rounded to the card's frames.
    void start(double seconds);
    uint64_t totalFrames() const { return totalFrames_; }
    // The frames rendered since the start.
    uint64_t frame() const { return started_ ? machine_.frame() - startFrame_ : 0; }
    // Up to `frames` frames of interleaved stereo, none past the run's length; how many.
    size_t render(int16_t* interleavedStereo, size_t frames);
    // Stops and frees the song, as the destructor does.
    void end() { session_->end(); }

private:
    Machine& machine_;
    std::optional<SongSession> session_;
    double rateHz_ = 0;
    uint64_t startFrame_ = 0;
    uint64_t totalFrames_ = 0;
    bool started_ = false;
};

} // namespace gf1
