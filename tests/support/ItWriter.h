// Builds the bytes of an IT file in code: header, orders and pointer tables, instruments in the
// new or the old layout, sample headers and data (plain, IT2.14 or IT2.15 compressed, stereo,
// unsigned), and patterns packed with IT's channel masks and last-value memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gf1::test {

struct ItEnvelopeData {
    std::vector<std::pair<int, int>> nodes = {}; // (tick, value); the count byte is their number
    int flags = 0;                               // 1 on, 2 loop, 4 sustain (8 carry, 0x80 filter)
    int loopStart = 0, loopEnd = 0, sustainStart = 0, sustainEnd = 0;
    int count = -1; // the raw count byte, when not the number of nodes
};

struct ItInstrumentData {
    std::string name = {}, fileName = {};
    int newNoteAction = 0, duplicateCheckType = 0, duplicateCheckAction = 0;
    int fadeout = 0;
    int pitchPanSeparation = 0, pitchPanCentre = 60; // the file's note numbers, 0..119
    int globalVolume = 128;
    int defaultPan = 0x80 | 32; // bit 7: don't use
    int randomVolume = 0, randomPan = 0;
    int filterCutoff = 0, filterResonance = 0;
    // Per key: (note, sample) as the file stores them; the default plays each key as itself
    // with sample `keyboardSample`.
    std::array<std::pair<int, int>, 120> keyboard = {};
    bool keyboardSet = false; // keyboard holds the table; else it is built from keyboardSample
    int keyboardSample = 1;
    ItEnvelopeData volume = {}, pan = {}, pitch = {};
    std::vector<uint8_t> raw = {}; // the 554 bytes stored as they are instead, when not empty
};

struct ItSampleData {
    std::vector<int> values = {}; // signed PCM of the (left) channel
    std::vector<int> right = {};  // the right channel, for a stereo sample
    bool sixteenBit = false;
    bool compressed = false;  // IT2.14
    bool doubleDelta = false; // with compressed: IT2.15
    bool unsignedData = false;
    std::vector<uint8_t> raw = {};     // stored as they are instead of `values`, when not empty
    int64_t lengthFrames = -1;         // the length field, when not the number of values
    int flagsField = -1;               // the Flg byte, when not made from the fields here
    int convertField = -1;             // the Cvt byte, likewise
    int loopKind = 0, sustainKind = 0; // 0 none, 1 forward, 2 ping-pong
    int64_t loopBegin = 0, loopEnd = 0, sustainBegin = 0, sustainEnd = 0;
    int globalVolume = 64, volume = 64, defaultPan = 32;
    bool panEnabled = false;
    int64_t c5Speed = 8363;
    int vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoWave = 0;
    std::string name = {}, fileName = {};
};

// A cell as the file gives it: -1 leaves a field out.
struct ItCellData {
    int note = -1; // the file's byte: 0..119, 254 cut, 255 off, others fade
    int instrument = -1;
    int volume = -1; // the volume column byte
    int command = -1, param = 0;
};

class ItWriter {
public:
    ItWriter();

    ItWriter& signature(const std::string& fourBytes);
    ItWriter& songName(const std::string& name);
    ItWriter& versions(int created, int compatible); // Cwt/v and Cmwt
    ItWriter& flags(int raw);                        // default stereo, linear slides
    ItWriter& special(int raw);
    ItWriter& volumes(int global, int mix);
    ItWriter& tempo(int speed, int tempo);
    ItWriter& separation(int raw);
    ItWriter& channelPan(int channel, int raw);
    ItWriter& channelVolume(int channel, int raw);
    ItWriter& orders(const std::vector<int>& entries); // as written; their number is OrdNum
    ItWriter& orderCountField(int raw);
    // Pattern p (grown as needed, 64 rows until told) and its details.
    ItWriter& pattern(int p, int rows);
    ItWriter& cell(int p, int row, int channel, const ItCellData& cell);
    // Every field stored with its own mask bits, never through the last-value memory.
    ItWriter& withoutMemory(int p);
    ItWriter& packedData(int p, const std::vector<uint8_t>& bytes);       // stored instead of cells
    ItWriter& emptyPattern(int p);                                        // pointer 0
    ItWriter& instrument(int number, const ItInstrumentData& instrument); // 1-based, grows
    ItWriter& sample(int number, const ItSampleData& sample);             // 1-based, grows
    ItWriter& countFields(int instruments, int samples, int patterns);    // -1 keeps the real
    // A table entry as written instead of where the block went: table 0 instruments, 1 samples,
    // 2 patterns.
    ItWriter& pointer(int table, int index, uint32_t raw);
    // The editor's history block (Special bit 1): a count and count × 8 bytes after the tables.
    ItWriter& editHistory(int entries);
    ItWriter& trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes() const;

    // Where the parts of bytes() lie.
    struct Layout {
        size_t tablesEnd = 0;
        std::vector<size_t> instruments, sampleHeaders, patterns; // 0 where not written
        std::vector<std::pair<size_t, size_t>> sampleData;        // (offset, bytes)
        size_t end = 0;
    };
    Layout layout() const;

    // The IT2.14 coding of signed values (8 or 16-bit), in blocks; IT2.15 with doubleDelta. The
    // width changes as the values need: every kind of width change occurs.
    static std::vector<uint8_t> compress(const std::vector<int>& values, bool sixteenBit,
                                         bool doubleDelta);

    static constexpr size_t headerBytes = 0xC0;

private:
    struct PatternData {
        int rows = 64;
        std::vector<std::vector<std::pair<int, ItCellData>>> cells; // per row: (channel, cell)
        bool withoutMemory = false;
        bool raw = false;
        std::vector<uint8_t> packed;
        bool empty = false;
    };
    std::vector<uint8_t> packPattern(const PatternData& p) const;
    std::vector<uint8_t> build(Layout* layout) const;

    std::string signature_ = "IMPM", songName_ = "gf1play fixture";
    int created_ = 0x0214, compatible_ = 0x0214, flags_ = 0x09, special_ = 0;
    int globalVolume_ = 128, mixVolume_ = 48, speed_ = 6, tempo_ = 125, separation_ = 128;
    std::array<uint8_t, 64> pans_{}, channelVolumes_{};
    std::vector<int> orders_ = {0, 255};
    int orderCountField_ = -1;
    std::vector<PatternData> patterns_;
    std::vector<ItInstrumentData> instruments_;
    std::vector<ItSampleData> samples_;
    int instrumentCountField_ = -1, sampleCountField_ = -1, patternCountField_ = -1;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> pointerOverrides_;
    int editHistory_ = -1;
    std::vector<uint8_t> trailer_;
};

} // namespace gf1::test
