// The master volume a song starts at: the loudest at which its loudest moment fits the card's
// output, found by playing it beforehand on a second software card that only meters its mix,
// and verified there: a guess that comes out too loud is turned down and played again.
#pragma once

#include "emu/CardConfig.h"
#include "song/Song.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gf1 {

inline constexpr int FULL_MASTER_VOLUME = 255;

// The loudest sample the chosen volume may give: a little below full scale, so that a render
// converted to another rate keeps clear of the clamp too.
inline constexpr double LEVEL_TARGET_DBFS = -0.2;
// A song turned down lands no further below full scale than this.
inline constexpr double LEVEL_FLOOR_DBFS = -1.5;

int32_t levelTargetPeak();

// The largest master volume whose loudest sum, foreseen from the one at 255 through the
// driver's volume table and the card's volume law, stays at the target.
int masterVolumeFor(int32_t peakAtFull);

// What happens to the card's frames on their way out, where something does (a rate conversion,
// which may ring past what the card gave): what comes out is what must fit.
class OutputConversion {
public:
    virtual ~OutputConversion() = default;
    // Appends what `frames` of the card's interleaved stereo output become.
    virtual void process(const int16_t* in, size_t frames, std::vector<int16_t>& out) = 0;
    // Appends what is still held at the end.
    virtual void drain(std::vector<int16_t>& out) = 0;
};

// The conversion for a card running at `cardRateHz`; none where it cannot be had (the real run
// then reports why).
using ConversionMaker = std::function<std::unique_ptr<OutputConversion>(double cardRateHz)>;

// What a pass plays: the card, the voices beside the song, how much of the song, and the
// conversion of the output, if any.
struct LevelRun {
    CardConfig config;
    int extraVoices = 0;
    double seconds = 0;
    ConversionMaker conversion;
    int poolVoices = 0; // the device's songVoiceLimit, as the real run has it
};

// The loudest sample `seconds` of the song give at master volume `volume`: the widest sum of
// the chip's mix before its clamp (32 767 and up: at the clamp), or of the converted samples
// where they are wider. None when that card does not take the song (the real run then reports
// why). The song must not be playing; it is left as it was.
std::optional<int32_t> peakAt(Song& song, const LevelRun& run, int volume);

// Chooses the volume from what the passes measure: the first guess from the pass at 255, each
// guess then played and kept, turned down where it came out too loud, or up where a song turned
// down landed more than LEVEL_FLOOR_DBFS below full scale.
class LevelSearch {
public:
    // `peakAtFull`: what the pass at 255 measured.
    explicit LevelSearch(int32_t peakAtFull);
    bool done() const { return done_; }
    // The volume to measure next; once done, the choice.
    int volume() const { return volume_; }
    // What a pass at volume() measured.
    void measured(int32_t peak);
    int passes() const { return passes_; }
    // What was measured at the choice (0 when nothing quieter fitted and it took the quietest).
    int32_t peak() const { return fitsPeak_; }

private:
    void choose(int volume);

    int volume_ = FULL_MASTER_VOLUME;
    int fits_ = 0;      // the loudest volume measured within the target
    int tooLoud_ = 256; // the quietest volume measured past it
    int32_t fitsPeak_ = 0;
    int passes_ = 0;
    bool done_ = false;
};

struct LevelFinding {
    int masterVolume;   // verified: the loudest sum at it is within the target
    int32_t peakAtFull; // the widest sum at master volume 255
    int32_t peak;       // the widest sum at masterVolume
    int passes;         // the passes it took, the one at 255 included
};

// Plays the search's guess at master volume `volume` as the run would and gives its peak as
// peakAt does; none ends the search without a choice.
using GuessCheck = std::function<std::optional<int32_t>(int volume)>;

// The pass at 255 and as many more as the search needs, each guess played by `check` where one
// is given (a render that is itself the pass that checks it), else by peakAt. None when the card
// does not take the song, when a stop signal cut the passes short, or when `check` gave none.
std::optional<LevelFinding> findLevel(Song& song, const LevelRun& run,
                                      const GuessCheck& check = {});

} // namespace gf1
