// The IT (Impulse Tracker) module: up to 64 channels of packed patterns with a volume column,
// instruments with a keyboard, envelopes and new note actions (or plain samples), and 8/16-bit
// samples, some IT2.14/IT2.15 compressed, some stereo.
#pragma once

#include "song/ItRecords.h"
#include "song/Song.h"

#include <cstdio>

namespace gf1 {

// What ItSong puts in the shared model: `samples` holds the file's samples in order (sample
// number n at index n - 1), decoded to mono signed PCM with the card's flags (16-bit, looped,
// bidirectional for ping-pong; the normal loop, while the sustain loop is in `sampleInfo`);
// `sampleInfo` their IT fields at the same index. `orderTable` is the order list as written,
// IT_ORDER_SKIP and IT_ORDER_END included, `orderCount` entries of it (0..256; the rest read as
// IT_ORDER_END); `songLength` counts the entries before the first IT_ORDER_END (at least 1) and
// `orders` holds the same 256 entries for readers of the shared model. A song whose list
// names no pattern before its end plays nothing. The patterns live in `itPatterns`
// (`patterns` stays null, `patternBytes` 0); an order past `patternCount` plays 64 empty rows.
// `channelCount` is the channels the stored cells use (1..64); `pans` hold the first 32
// channels' pans on the card's 16 positions. `initialSpeed` and `initialTempo` are the header's,
// `globalVolume` half the header's (which `header` keeps at 0..128), `title()` the song name;
// `samplesMayBeReduced` is set. The IT values that copy as they are:
struct ItFields {
    ItHeader header;
    uint8_t orderTable[IT_MAX_ORDERS] = {}; // also in `orders`, as the shared model has it
    int32_t orderCount = 0;
    int32_t instrumentCount = 0; // 0..255; none in use in sample mode
};

class ItSong : public Song, public ItFields {
public:
    using Song::Song;
    ItSong(const ItSong& other);
    ItSong& operator=(const ItSong& other);
    ~ItSong() override;

    SoundError load() override;
    // Whether a file's first bytes carry the IT signature.
    static bool looksLike(const uint8_t* bytes, size_t size);
    static constexpr size_t PROBE_BYTES = 4; // "IMPM"

    // A pattern's row count; 64 for an order past the pattern count.
    int rowsOf(int pattern) const;
    // The cell at (pattern, row, channel); an empty cell outside the stored rows and channels.
    const ItCell& cellAt(int pattern, int row, int channel) const;
    // The instrument 1..instrumentCount, or null.
    const ItInstrument* instrument(int number) const;
    // Index in `samples` of the sample 1..sampleCount, or -1.
    int sampleIndex(int number) const;

    void writeFacts(std::FILE* out) const override;
    void writeParts(std::FILE* out) const override;
    void findPlayableSamples(bool* playable) const override;
    const char* sampleName(int32_t index) const override;

    ItPattern* itPatterns = nullptr;     // patternCount entries
    ItInstrument* instruments = nullptr; // instrumentCount entries
    ItSampleInfo* sampleInfo = nullptr;  // sampleCount entries

private:
    class Reader;
    class BlockMap;
    SoundError parse(Reader& reader);
    SoundError readSample(Reader& reader, BlockMap& blocks, uint32_t at, int index);
    SoundError decodeSampleData(Reader& reader, BlockMap& blocks, const uint8_t* header, int index);
    SoundError readPatterns(Reader& reader, BlockMap& blocks, const uint8_t* pointers);
    // Notes the part the file ends in; its end is the first byte missing.
    SoundError cutShortIn(LoadPart part, int32_t index = 0);
    void releaseIt();
    void copyIt(const ItSong& other);
};

} // namespace gf1
