// XM bytes from a description in code.
#include "support/XmWriter.h"

#include "support/FixtureBytes.h"

#include <algorithm>

namespace gf1::test {

namespace {

// Size fields beyond this are written as they are, but the bytes they claim are not: the file
// is then cut short.
constexpr int64_t maxPadding = 4096;

std::vector<uint8_t> sampleData(const XmSampleData& s) {
    if (!s.raw.empty()) return s.raw;
    return s.sixteenBit ? XmWriter::deltas16(s.values) : XmWriter::deltas8(s.values);
}

void putEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelopeData& e) {
    for (size_t p = 0; p < 12; ++p) {
        put16(out, p < e.points.size() ? e.points[p].first : 0);
        put16(out, p < e.points.size() ? e.points[p].second : 0);
    }
}

int envelopeCount(const XmEnvelopeData& e) {
    return e.count >= 0 ? e.count : int(e.points.size());
}

} // namespace

XmWriter::XmWriter(int channels) : channels_(channels), channelsField_(channels) {}

XmWriter& XmWriter::id(const std::string& seventeenBytes) {
    id_ = seventeenBytes;
    return *this;
}

XmWriter& XmWriter::moduleName(const std::string& name) {
    moduleName_ = name;
    return *this;
}

XmWriter& XmWriter::trackerName(const std::string& name) {
    trackerName_ = name;
    return *this;
}

XmWriter& XmWriter::version(int raw) {
    version_ = raw;
    return *this;
}

XmWriter& XmWriter::headerSize(int64_t raw) {
    headerSize_ = raw;
    return *this;
}

XmWriter& XmWriter::orders(const std::vector<int>& patterns) {
    orders_.fill(0);
    for (size_t i = 0; i < patterns.size() && i < orders_.size(); ++i)
        orders_[i] = uint8_t(patterns[i]);
    songLength_ = int(patterns.size());
    return *this;
}

XmWriter& XmWriter::songLength(int raw) {
    songLength_ = raw;
    return *this;
}

XmWriter& XmWriter::restart(int raw) {
    restart_ = raw;
    return *this;
}

XmWriter& XmWriter::channels(int raw) {
    channelsField_ = raw;
    return *this;
}

XmWriter& XmWriter::flags(int raw) {
    flags_ = raw;
    return *this;
}

XmWriter& XmWriter::tempo(int speed, int bpm) {
    speed_ = speed;
    bpm_ = bpm;
    return *this;
}

XmWriter& XmWriter::pattern(int p, int rows) {
    if (patterns_.size() <= size_t(p)) patterns_.resize(size_t(p) + 1);
    PatternData& data = patterns_[size_t(p)];
    data.rows = rows;
    data.cells.assign(size_t(std::max(rows, 0)) * size_t(channels_), XmCellData{});
    return *this;
}

XmWriter& XmWriter::patternHeaderLength(int p, int64_t raw) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].headerLength = raw;
    return *this;
}

XmWriter& XmWriter::unpacked(int p) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].unpacked = true;
    return *this;
}

XmWriter& XmWriter::packedSize(int p, int raw) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].packedSize = raw;
    return *this;
}

XmWriter& XmWriter::packedData(int p, const std::vector<uint8_t>& bytes) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].packedData = bytes;
    patterns_[size_t(p)].rawData = true;
    return *this;
}

XmWriter& XmWriter::cell(int p, int row, int channel, const XmCellData& cell) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    PatternData& data = patterns_[size_t(p)];
    if (data.cells.empty()) data.cells.assign(size_t(data.rows) * size_t(channels_), {});
    data.cells.at(size_t(row) * size_t(channels_) + size_t(channel)) = cell;
    return *this;
}

XmWriter& XmWriter::patternCountField(int raw) {
    patternCountField_ = raw;
    return *this;
}

XmWriter& XmWriter::instrument(int number, const XmInstrumentData& instrument) {
    if (instruments_.size() < size_t(number)) instruments_.resize(size_t(number));
    instruments_[size_t(number) - 1] = instrument;
    return *this;
}

XmWriter& XmWriter::instrumentCountField(int raw) {
    instrumentCountField_ = raw;
    return *this;
}

XmWriter& XmWriter::trailer(const std::vector<uint8_t>& bytes) {
    trailer_ = bytes;
    return *this;
}

std::vector<uint8_t> XmWriter::deltas8(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    int previous = 0;
    for (int v : values) {
        out.push_back(uint8_t(v - previous));
        previous = v;
    }
    return out;
}

std::vector<uint8_t> XmWriter::deltas16(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    int previous = 0;
    for (int v : values) {
        put16(out, uint16_t(v - previous));
        previous = v;
    }
    return out;
}

// FT2's packing: a cell with every field set is stored plain, any other with a mask byte.
std::vector<uint8_t> XmWriter::patternBytes(const PatternData& p) const {
    if (p.rawData) return p.packedData;
    std::vector<uint8_t> out;
    bool anything = false;
    for (const XmCellData& c : p.cells) {
        const int fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
        if (p.unpacked) {
            for (int f : fields)
                out.push_back(uint8_t(f));
            anything = true;
            continue;
        }
        int mask = 0;
        for (int f = 0; f < 5; ++f)
            if (fields[f] != 0) mask |= 1 << f;
        anything = anything || mask != 0;
        if (mask == 0x1F && c.note < 0x80) {
            for (int f : fields)
                out.push_back(uint8_t(f));
            continue;
        }
        out.push_back(uint8_t(0x80 | mask));
        for (int f = 0; f < 5; ++f)
            if (fields[f] != 0) out.push_back(uint8_t(fields[f]));
    }
    if (!anything) out.clear(); // an empty pattern stores no data
    return out;
}

std::vector<uint8_t> XmWriter::bytes() const {
    std::vector<uint8_t> out;
    putText(out, id_, 17);
    putText(out, moduleName_, 20);
    out.push_back(0x1A);
    putText(out, trackerName_, 20);
    put16(out, version_);
    put32(out, headerSize_);
    put16(out, songLength_);
    put16(out, restart_);
    put16(out, channelsField_);
    put16(out, patternCountField_ >= 0 ? patternCountField_ : int(patterns_.size()));
    put16(out, instrumentCountField_ >= 0 ? instrumentCountField_ : int(instruments_.size()));
    put16(out, flags_);
    put16(out, speed_);
    put16(out, bpm_);
    // the order table fills what the header size leaves after the fields
    for (int64_t i = 0; i + 20 < std::min<int64_t>(headerSize_, maxPadding); ++i)
        out.push_back(i < 256 ? orders_[size_t(i)] : 0);

    for (const PatternData& p : patterns_) {
        std::vector<uint8_t> data = patternBytes(p);
        put32(out, p.headerLength);
        out.push_back(0); // packing type
        put16(out, p.rows);
        put16(out, p.packedSize >= 0 ? p.packedSize : int(data.size()));
        out.insert(out.end(), size_t(std::max<int64_t>(p.headerLength - 9, 0)), 0);
        out.insert(out.end(), data.begin(), data.end());
    }

    for (const XmInstrumentData& ins : instruments_) {
        const int samples = int(ins.samples.size());
        const int64_t size = ins.headerSize >= 0 ? ins.headerSize : samples == 0 ? 29 : 263;
        std::vector<uint8_t> header;
        put32(header, size);
        putText(header, ins.name, 22);
        header.push_back(uint8_t(ins.type));
        put16(header, ins.sampleCountField >= 0 ? ins.sampleCountField : samples);
        put32(header, ins.sampleHeaderSize);
        header.insert(header.end(), ins.noteSample.begin(), ins.noteSample.end());
        putEnvelopePoints(header, ins.volume);
        putEnvelopePoints(header, ins.panning);
        header.push_back(uint8_t(envelopeCount(ins.volume)));
        header.push_back(uint8_t(envelopeCount(ins.panning)));
        for (const XmEnvelopeData* e : {&ins.volume, &ins.panning}) {
            header.push_back(uint8_t(e->sustain));
            header.push_back(uint8_t(e->loopStart));
            header.push_back(uint8_t(e->loopEnd));
        }
        header.push_back(uint8_t(ins.volume.flags));
        header.push_back(uint8_t(ins.panning.flags));
        header.push_back(uint8_t(ins.vibratoType));
        header.push_back(uint8_t(ins.vibratoSweep));
        header.push_back(uint8_t(ins.vibratoDepth));
        header.push_back(uint8_t(ins.vibratoRate));
        put16(header, ins.fadeout);
        // cut to the size field (never into the field itself), or padded with reserved bytes
        header.resize(size_t(std::clamp<int64_t>(size, 4, maxPadding)), 0);
        out.insert(out.end(), header.begin(), header.end());

        for (const XmSampleData& s : ins.samples) {
            std::vector<uint8_t> sample;
            const int64_t length =
                s.lengthBytes >= 0 ? s.lengthBytes : int64_t(sampleData(s).size());
            put32(sample, length);
            put32(sample, s.loopStartBytes);
            put32(sample, s.loopLengthBytes);
            sample.push_back(uint8_t(s.volume));
            sample.push_back(uint8_t(s.finetune));
            sample.push_back(uint8_t((s.loopKind & 3) | (s.sixteenBit ? 0x10 : 0)));
            sample.push_back(uint8_t(s.pan));
            sample.push_back(uint8_t(s.relativeNote));
            sample.push_back(0);
            putText(sample, s.name, 22);
            sample.resize(size_t(std::max<int64_t>(ins.sampleHeaderSize, 40)), 0);
            out.insert(out.end(), sample.begin(), sample.end());
        }
        for (const XmSampleData& s : ins.samples) {
            std::vector<uint8_t> data = sampleData(s);
            out.insert(out.end(), data.begin(), data.end());
        }
    }
    out.insert(out.end(), trailer_.begin(), trailer_.end());
    return out;
}

} // namespace gf1::test
