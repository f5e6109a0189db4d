// Builds the bytes of an S3M file in code: header, order list, pointer lists, instruments,
// packed patterns and sample data, each block on a 16-byte paragraph as the format has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gf1::test {

// An S3M note: octave in the high nibble, semitone in the low.
constexpr uint8_t s3mNote(int octave, int semitone) {
    return uint8_t(octave << 4 | semitone);
}
inline constexpr uint8_t S3M_NO_NOTE = 0xFF;
inline constexpr uint8_t S3M_NOTE_CUT = 0xFE;
inline constexpr uint8_t S3M_NO_VOLUME = 0xFF;

// A command by its letter, as the file numbers them (A = 1).
constexpr uint8_t s3mCommand(char letter) {
    return uint8_t(letter - 'A' + 1);
}

struct S3mSampleData {
    std::vector<uint8_t> data = {}; // as stored in the file: frames of 1 or 2 bytes (little-endian)
    bool sixteenBit = false;
    int volume = 64;
    uint32_t c4Speed = 8363;
    bool looped = false;
    uint32_t loopBegin = 0; // frames
    uint32_t loopEnd = 0;   // frames, one past the last looped one
    std::string name = {};
    int type = 1; // 1 sample, 2 AdLib melody
};

struct S3mCell {
    uint8_t note = S3M_NO_NOTE;
    uint8_t instrument = 0;
    uint8_t volume = S3M_NO_VOLUME;
    uint8_t command = 0;
    uint8_t info = 0;
};

class S3mWriter {
public:
    // Channels 0..n-1 enabled, alternating left (L1, L2, ...) and right (R1, ...) as ST3 does.
    explicit S3mWriter(int channels = 4);

    S3mWriter& channelSetting(int channel, uint8_t setting);        // 255 unused, +128 disabled
    S3mWriter& orders(const std::vector<int>& entries);             // raw, 254 and 255 included
    S3mWriter& sample(int number, const S3mSampleData& sampleData); // 1-based
    S3mWriter& cell(int pattern, int row, int channel, const S3mCell& cell);
    S3mWriter& speed(int ticks);
    S3mWriter& tempo(int bpm);
    S3mWriter& globalVolume(int volume);
    S3mWriter& stereo(bool on);
    S3mWriter& flags(uint16_t value);
    S3mWriter& version(uint16_t cwtv);
    S3mWriter& signedSamples(bool on); // Ffv 1; the default is 2, unsigned
    // A default-pan table (d.p = 252), one byte per channel, placed `gap` bytes after the
    // pointer lists; a gap under 32 lets the first block overlap it, as some files do.
    S3mWriter& panTable(const std::array<uint8_t, 32>& pans);
    S3mWriter& firstBlockGap(size_t bytes);
    S3mWriter& patterns(int count); // in the file; by default 1 + the highest cell's pattern

    std::vector<uint8_t> bytes() const;

private:
    std::array<uint8_t, 32> settings_{};
    std::vector<int> orders_{0, 255};
    std::map<int, S3mSampleData> samples_;
    std::map<int, std::map<int, std::map<int, S3mCell>>> cells_; // pattern, row, channel
    int speed_ = 6, tempo_ = 125, globalVolume_ = 64;
    bool stereo_ = true, signed_ = false, panTable_ = false;
    uint16_t flags_ = 0, version_ = 0x1320;
    std::array<uint8_t, 32> pans_{};
    size_t gap_ = 0;
    bool gapSet_ = false;
    int patterns_ = -1;
};

} // namespace gf1::test
