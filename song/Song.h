// A music module in memory, in one form whatever file it came from.
#pragma once

#include "song/EffectSet.h"
#include "song/LoadFailure.h"
#include "song/PatternCell.h"
#include "song/Sample.h"
#include "song/SongInput.h"
#include "song/SoundError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace gf1 {

// Song::formatFlags of S3M songs.
inline constexpr int32_t S3M_FAST_VOLUME_SLIDES = 1; // volume slides act on a row's first tick too
inline constexpr int32_t S3M_AMIGA_LIMITS = 2;       // pitch stays within the Amiga's three octaves

class Song;

// Whoever plays a song: the sequencer alone, or a device whose interrupt ticks it. The song tells
// it of a new master volume, and asks it to let go before the song's data change or go away.
class SongPlayback {
public:
    virtual void releaseSong(Song& song) = 0;
    virtual void masterVolumeChanged(const Song& song) = 0;

protected:
    ~SongPlayback() = default;
};

// S3M's title field of 28 bytes, the longest of the formats, and a NUL.
inline constexpr size_t SONG_TITLE_BYTES = 29;

// The values of a song that copy as they are: a new one added here is copied with the rest.
struct SongFields {
    int32_t patternBytes = 0;
    uint32_t patternCells = 0;
    int32_t patternCount = 0;
    int32_t channelCount = 0;
    int32_t sampleCount = 0;
    int32_t songLength = 0;
    int32_t masterVolume = 0;
    int32_t effectSet = 0;
    uint8_t orders[MAX_SONG_ORDERS] = {}; // the MOD family's lists use the first MAX_ORDERS
    uint8_t pans[MAX_CHANNELS] = {};
    // What the formats after MOD and DSM carry in their files; the defaults are the MOD and DSM
    // values, which those loaders leave alone.
    int32_t initialSpeed = 6;
    int32_t initialTempo = 125;
    int32_t globalVolume = 64; // 0..64, applied to every channel before the master volume
    int32_t cellBytes = 4;     // a pattern holds ROWS_PER_PATTERN rows of channelCount cells
    int32_t formatFlags = 0;   // per format: S3M_FAST_VOLUME_SLIDES, S3M_AMIGA_LIMITS
    // Whether the card may hold the song's samples reduced (a 16-bit sample as 8-bit) when they
    // do not fit as they are: the formats whose GUS-era players did so set it.
    bool samplesMayBeReduced = false;
    // The title as the file holds it, up to its first NUL, trailing blanks dropped; empty where
    // the format has none. Read it through Song::title.
    char titleText[SONG_TITLE_BYTES] = {};
};

// A module in memory. Copies are independent and never playing; a song that is overwritten or
// destroyed while it plays is stopped first. Load once; play through a device (or
// Player::play) only after a successful load.
class Song : public SongFields {
public:
    // Opens the file; load reads it.
    explicit Song(const char* fileName);
    // Load reads the input (a module's bytes in memory). A file that would not open, or no
    // input, leaves nothing to read: load then says "File not found".
    explicit Song(std::unique_ptr<SongInput> input);
    virtual ~Song();

    virtual SoundError load() = 0;

    int getMasterVolume() const { return masterVolume; }
    void setMasterVolume(int volume);
    // What went wrong in the last open or load beyond its code; part None after a clean load.
    const LoadFailure& loadFailure() const { return loadFailure_; }
    // The song's title, whatever the format; "" where the file has none. The bytes are the
    // file's: a caller that shows them on a terminal makes them printable (printableText).
    const char* title() const { return titleText; }

    // What a summary of the song shows beyond its title and format, one "key: value" line
    // each: first the format's counts and settings, then (after whatever the caller adds, such
    // as the duration) one line per sample or instrument. The MOD family's by default.
    virtual void writeFacts(std::FILE* out) const;
    virtual void writeParts(std::FILE* out) const;

    // Sets playable[k] (sampleCount entries) false for each sample k that the song can never
    // play, as its patterns and instruments say; true for every other. By default every one.
    virtual void findPlayableSamples(bool* playable) const;

    // The name of sample `index` (0-based) as the file holds it, whatever the format; "" where
    // it has none or there is no such sample. The bytes are the file's, as for title().
    virtual const char* sampleName(int32_t index) const;

    // Stops the song wherever it plays (Player::play binds it); nothing when it doesn't play.
    void stop();

    Sample* samples = nullptr;
    uint8_t** patterns = nullptr;
    SongInput* file = nullptr; // owned until load closes it
    int32_t playing = 0;
    SongPlayback* playback = nullptr; // set while playing, by whoever plays it

protected:
    // Deep copies of a song of the same class; assigning through a Song of another class would
    // leave it with an effect set its own data don't fit.
    Song(const Song& other);
    Song& operator=(const Song& other);

    void countPatterns();
    SoundError allocatePatterns();
    void release();
    void copyFrom(const Song& other);
    void closeFile();
    // The sample data after the patterns, sample 1 first, each `length` bytes.
    SoundError readSampleData();
    // Where a sample's data go; nullptr when there is no memory. A seam for tests of the
    // failure: the default allocates with new (nothrow).
    virtual uint8_t* allocateSampleData(uint32_t bytes);
    // Notes where the file ran out (or failed to read) and returns SND_ERR_READ.
    SoundError cutShort(LoadPart part, int32_t index = 0, int32_t instrument = 0);
    // Notes why the content is not of the loader's kind and returns SND_ERR_UNKNOWN_FORMAT.
    SoundError refuse(const char* why);
    // Sets the title from a text field of the file (`size` bytes, NUL-padded or not).
    void setTitle(const void* field, size_t size);

private:
    LoadFailure loadFailure_;
};

} // namespace gf1
