// Builds the bytes of an XM file in code: header, patterns (packed as trackers pack them, or
// with every field stored), instruments with their sample headers and delta-coded data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gf1::test {

struct XmEnvelopeData {
    std::vector<std::pair<int, int>> points; // (tick, value); the count byte is their number
    int sustain = 0, loopStart = 0, loopEnd = 0;
    int flags = 0;  // 1 on, 2 sustain, 4 loop
    int count = -1; // the raw count byte, when not the number of points
};

struct XmSampleData {
    std::vector<int> values; // plain PCM (signed 8 or 16-bit), delta-coded by the writer
    bool sixteenBit = false;
    std::vector<uint8_t> raw; // stored as they are instead of `values` when not empty
    int64_t lengthBytes = -1; // the length field, when not the data's size
    int64_t loopStartBytes = 0, loopLengthBytes = 0;
    int loopKind = 0; // type bits 0..1
    int volume = 64, finetune = 0, pan = 128, relativeNote = 0;
    std::string name;
};

struct XmInstrumentData {
    std::string name;
    int type = 0;
    std::vector<XmSampleData> samples;
    std::array<uint8_t, 96> noteSample{};
    XmEnvelopeData volume, panning;
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    int fadeout = 0;
    int64_t headerSize = -1; // default: 29 without samples, else 263
    int64_t sampleHeaderSize = 40;
    int sampleCountField = -1; // the raw sample count, when not the number of samples
};

struct XmCellData {
    int note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

class XmWriter {
public:
    explicit XmWriter(int channels = 4);

    XmWriter& id(const std::string& seventeenBytes);
    XmWriter& moduleName(const std::string& name);
    XmWriter& trackerName(const std::string& name);
    XmWriter& version(int raw);
    XmWriter& headerSize(int64_t raw);                  // counted from offset 60; default 276
    XmWriter& orders(const std::vector<int>& patterns); // also the song length
    XmWriter& songLength(int raw);
    XmWriter& restart(int raw);
    XmWriter& channels(int raw); // the header field only; patterns keep their width
    XmWriter& flags(int raw);
    XmWriter& tempo(int speed, int bpm);
    // Pattern p (grown as needed, 64 rows until told) and its header details.
    XmWriter& pattern(int p, int rows);
    XmWriter& patternHeaderLength(int p, int64_t raw); // default 9; extra bytes are zeros
    XmWriter& unpacked(int p);                         // every cell stored as five plain bytes
    XmWriter& packedSize(int p, int raw);              // the field, when not the data's size
    XmWriter& packedData(int p, const std::vector<uint8_t>& bytes); // stored instead of cells
    XmWriter& cell(int p, int row, int channel, const XmCellData& cell);
    XmWriter& patternCountField(int raw); // default: the patterns given
    XmWriter& instrument(int number, const XmInstrumentData& instrument); // 1-based, grows
    XmWriter& instrumentCountField(int raw);
    XmWriter& trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes() const;

    static constexpr size_t headerSizeOffset = 60;
    static constexpr size_t songLengthOffset = 64;
    static constexpr size_t channelsOffset = 68;
    static constexpr size_t patternCountOffset = 70;
    static constexpr size_t instrumentCountOffset = 72;
    static constexpr size_t ordersOffset = 80;

    // The delta coding of plain values, as the file stores them.
    static std::vector<uint8_t> deltas8(const std::vector<int>& values);
    static std::vector<uint8_t> deltas16(const std::vector<int>& values);

private:
    struct PatternData {
        int rows = 64;
        int64_t headerLength = 9;
        bool unpacked = false;
        int packedSize = -1;
        std::vector<uint8_t> packedData;
        bool rawData = false;
        std::vector<XmCellData> cells; // rows x channels_
    };
    std::vector<uint8_t> patternBytes(const PatternData& p) const;

    int channels_;
    std::string id_ = "Extended Module: ";
    std::string moduleName_ = "fixture", trackerName_ = "gf1play tests";
    int version_ = 0x0104;
    int64_t headerSize_ = 276;
    int songLength_ = 1, restart_ = 0, channelsField_, flags_ = 1, speed_ = 6, bpm_ = 125;
    std::array<uint8_t, 256> orders_{};
    std::vector<PatternData> patterns_;
    int patternCountField_ = -1, instrumentCountField_ = -1;
    std::vector<XmInstrumentData> instruments_;
    std::vector<uint8_t> trailer_;
};

} // namespace gf1::test
