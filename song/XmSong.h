// The XM (FastTracker 2) module: patterns of 1..256 rows with a volume column, instruments of
// up to 16 samples with envelopes, delta-coded 8/16-bit sample data.
#pragma once

#include "song/Song.h"
#include "song/XmRecords.h"

namespace gf1 {

// What XmSong puts in the shared model: `samples` holds every instrument's samples, one
// instrument after the other, decoded to plain signed PCM with the card's flags (16-bit,
// looped, bidirectional for ping-pong); `sampleInfo` their XM fields at the same index.
// `songLength` counts entries of `orders` (1..256). `patternCount` is the file's count; the
// patterns live in `xmPatterns` (`patterns` stays null, `patternBytes` 0). `channelCount` is the
// channels the patterns use (trailing channels no cell touches are dropped, at least 1); the file's
// count is `declaredChannels`. `pans` are centred; each sample brings its own pan. The XM values
// that copy as they are.
struct XmFields {
    char trackerName[21] = {};
    uint16_t version = 0;
    bool linearFrequencies = false; // flags bit 0: linear table, else Amiga periods
    int32_t declaredChannels = 0;
    int32_t restartPosition = 0; // 0..songLength-1
    int32_t instrumentCount = 0;
};

class XmSong : public Song, public XmFields {
public:
    using Song::Song;
    XmSong(const XmSong& other);
    XmSong& operator=(const XmSong& other);
    ~XmSong() override;

    SoundError load() override;
    // Whether a file's first bytes carry the XM signature.
    static bool looksLike(const uint8_t* bytes, size_t size);
    static constexpr size_t PROBE_BYTES = 17; // "Extended Module: "

    void writeFacts(std::FILE* out) const override;
    void writeParts(std::FILE* out) const override;
    void findPlayableSamples(bool* playable) const override;
    // The sample's own name, not its instrument's.
    const char* sampleName(int32_t index) const override;

    // A pattern's row count; an order entry past the pattern count plays 64 empty rows.
    int rowsOf(int pattern) const;
    // The cell at (pattern, row, channel); an empty cell outside the stored patterns.
    const XmCell& cellAt(int pattern, int row, int channel) const;
    // Index in `samples` of what instrument 1..instrumentCount plays for note 1..96, or -1.
    int sampleFor(int instrument, int note) const;

    XmPattern* xmPatterns = nullptr;     // patternCount entries
    XmInstrument* instruments = nullptr; // instrumentCount entries
    XmSampleInfo* sampleInfo = nullptr;  // sampleCount entries

private:
    class Reader;
    SoundError loadBody(Reader& reader);
    SoundError readHeader(Reader& reader);
    SoundError readPatterns(Reader& reader);
    SoundError readInstruments(Reader& reader);
    SoundError readInstrument(Reader& reader, int number);
    void dropUnusedChannels();
    void releaseXm();
    void copyXm(const XmSong& other);
};

} // namespace gf1
