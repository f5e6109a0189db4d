// The Scream Tracker 3 module: up to 32 channels, 8- and 16-bit samples with their own C-4
// speeds, packed patterns of 5-byte cells (sequencer/s3m/S3mPlayback.h has the cell form).
#pragma once

#include "song/Song.h"

#include <span>
#include <string>
#include <vector>

namespace gf1 {

// What --info shows beyond the song model.
struct S3mDetails {
    uint16_t trackerVersion = 0; // Cwt/v: high nibble the tracker, low 12 bits its version
    bool stereo = false;
    int mixVolume = 0;        // the header's master volume, a Sound Blaster mixer setting
    int enabledChannels = 0;  // sample channels the header enables, before trailing ones drop
    bool defaultPans = false; // pans came from the file's own table
    std::vector<std::string> sampleNames;
};

class S3mSong : public Song {
public:
    using Song::Song;
    SoundError load() override;

    S3mDetails details;

    // The S3M signature at its place, for choosing a loader by content.
    static bool looksLike(const uint8_t* bytes, size_t size);
    static constexpr size_t PROBE_BYTES = 0x60; // the header

    void writeFacts(std::FILE* out) const override;
    void writeParts(std::FILE* out) const override;
    void findPlayableSamples(bool* playable) const override;
    const char* sampleName(int32_t index) const override;

private:
    SoundError readAndParse();
    SoundError parse(std::span<const uint8_t> bytes);
};

} // namespace gf1
