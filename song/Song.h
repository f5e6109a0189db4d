// A music module in memory, in one form whatever file it came from.
#pragma once

#include "song/LoadFailure.h"
#include "song/PatternCell.h"
#include "song/Sample.h"
#include "song/SoundError.h"

#include <cstdint>
#include <cstdio>

namespace gf1 {

class Song {
public:
    explicit Song(const char* fileName);
    Song(const Song& other);
    Song& operator=(const Song& other);
    virtual ~Song();

    virtual SoundError load() = 0;

    int getMasterVolume() const { return masterVolume; }
    void setMasterVolume(int volume);
    // What went wrong in the last open or load beyond its code; part None after a clean load.
    const LoadFailure& loadFailure() const { return loadFailure_; }

    // Bind the song to the sequencer and release it again (the sequencer defines these).
    void play();
    void stop();

    Sample* samples = nullptr;
    uint8_t** patterns = nullptr;
    std::FILE* file = nullptr;
    int32_t patternBytes = 0;
    uint32_t patternCells = 0;
    int32_t patternCount = 0;
    int32_t channelCount = 0;
    int32_t sampleCount = 0;
    int32_t songLength = 0;
    int32_t masterVolume = 0;
    int32_t effectSet = 0;
    int32_t playing = 0;
    uint8_t orders[MAX_ORDERS] = {};
    uint8_t pans[MAX_CHANNELS] = {};
    char title[21] = {}; // as the file holds it, NUL-terminated; empty where the format has none

protected:
    void countPatterns();
    SoundError allocatePatterns();
    void release();
    void copyFrom(const Song& other);
    void closeFile();
    // The sample data after the patterns, sample 1 first, each `length` bytes.
    SoundError readSampleData();
    // Notes where the file ran out (or failed to read) and returns SND_ERR_READ.
    SoundError cutShort(LoadPart part, int32_t index = 0);
    // Notes why the content is not of the loader's kind and returns SND_ERR_UNKNOWN_FORMAT.
    SoundError refuse(const char* why);

private:
    LoadFailure loadFailure_;
};

} // namespace gf1
