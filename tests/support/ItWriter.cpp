// IT bytes from a description in code.
#include "support/ItWriter.h"

#include "support/FixtureBytes.h"

#include <algorithm>

namespace gf1::test {

namespace {

// Bits from the lowest of each byte up, as the IT2.14 decoder reads them.
class BitSink {
public:
    void put(uint32_t value, int bits) {
        for (int b = 0; b < bits; ++b) {
            if (used_ == 0) bytes_.push_back(0);
            bytes_.back() = uint8_t(bytes_.back() | ((value >> b) & 1) << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

struct Widths {
    int top, changeBits;
    uint32_t mask, span;
};

// Whether delta d can be written as a value at width w, clear of that width's change codes.
bool fits(int d, int w, const Widths& k) {
    if (w == k.top) return true;
    const int half = 1 << (w - 1);
    if (w < 7) return d > -half && d < half;
    if (d < -half || d >= half) return false;
    const uint32_t code = uint32_t(d) & ((uint32_t(1) << w) - 1);
    const uint32_t border = (k.mask >> (k.top - w)) - k.span / 2;
    return code <= border || code > border + k.span;
}

void changeWidth(BitSink& sink, int from, int to, const Widths& k) {
    const uint32_t coded = uint32_t(to < from ? to : to - 1);
    if (from < 7) {
        sink.put(uint32_t(1) << (from - 1), from);
        sink.put(coded - 1, k.changeBits);
    } else if (from < k.top) {
        sink.put((k.mask >> (k.top - from)) - k.span / 2 + coded, from);
    } else {
        sink.put((k.mask + 1) | uint32_t(to - 1), k.top);
    }
}

} // namespace

std::vector<uint8_t> ItWriter::compress(const std::vector<int>& values, bool sixteenBit,
                                        bool doubleDelta) {
    const Widths k = sixteenBit ? Widths{17, 4, 0xFFFF, 16} : Widths{9, 3, 0xFF, 8};
    const size_t perBlock = sixteenBit ? 0x4000 : 0x8000;
    std::vector<uint8_t> out;
    for (size_t first = 0; first < values.size(); first += perBlock) {
        BitSink sink;
        int width = k.top, previous = 0, previousDelta = 0;
        for (size_t i = first; i < std::min(values.size(), first + perBlock); ++i) {
            // the differences wrap at the sample size, as the decoder's sums do
            auto wrap = [&](int v) { return sixteenBit ? int(int16_t(v)) : int(int8_t(v)); };
            const int delta = wrap(values[i] - previous);
            const int coded = doubleDelta ? wrap(delta - previousDelta) : delta;
            previous = values[i];
            previousDelta = delta;
            int need = 1;
            while (!fits(coded, need, k))
                ++need;
            if (need != width) {
                changeWidth(sink, width, need, k);
                width = need;
            }
            const uint32_t valueMask = width == k.top ? k.mask : (uint32_t(1) << width) - 1;
            sink.put(uint32_t(coded) & valueMask, width);
        }
        put16(out, int64_t(sink.bytes().size()));
        out.insert(out.end(), sink.bytes().begin(), sink.bytes().end());
    }
    return out;
}

ItWriter::ItWriter() {
    pans_.fill(32);
    channelVolumes_.fill(64);
}

ItWriter& ItWriter::signature(const std::string& fourBytes) {
    signature_ = fourBytes;
    return *this;
}

ItWriter& ItWriter::songName(const std::string& name) {
    songName_ = name;
    return *this;
}

ItWriter& ItWriter::versions(int created, int compatible) {
    created_ = created;
    compatible_ = compatible;
    return *this;
}

ItWriter& ItWriter::flags(int raw) {
    flags_ = raw;
    return *this;
}

ItWriter& ItWriter::special(int raw) {
    special_ = raw;
    return *this;
}

ItWriter& ItWriter::volumes(int global, int mix) {
    globalVolume_ = global;
    mixVolume_ = mix;
    return *this;
}

ItWriter& ItWriter::tempo(int speed, int tempo) {
    speed_ = speed;
    tempo_ = tempo;
    return *this;
}

ItWriter& ItWriter::separation(int raw) {
    separation_ = raw;
    return *this;
}

ItWriter& ItWriter::channelPan(int channel, int raw) {
    pans_.at(size_t(channel)) = uint8_t(raw);
    return *this;
}

ItWriter& ItWriter::channelVolume(int channel, int raw) {
    channelVolumes_.at(size_t(channel)) = uint8_t(raw);
    return *this;
}

ItWriter& ItWriter::orders(const std::vector<int>& entries) {
    orders_ = entries;
    return *this;
}

ItWriter& ItWriter::orderCountField(int raw) {
    orderCountField_ = raw;
    return *this;
}

ItWriter& ItWriter::pattern(int p, int rows) {
    if (patterns_.size() <= size_t(p)) patterns_.resize(size_t(p) + 1);
    patterns_[size_t(p)].rows = rows;
    patterns_[size_t(p)].cells.assign(size_t(std::max(rows, 0)), {});
    return *this;
}

ItWriter& ItWriter::cell(int p, int row, int channel, const ItCellData& cell) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    PatternData& data = patterns_[size_t(p)];
    if (data.cells.empty()) data.cells.assign(size_t(data.rows), {});
    auto& cells = data.cells.at(size_t(row));
    cells.push_back({channel, cell});
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return *this;
}

ItWriter& ItWriter::withoutMemory(int p) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].withoutMemory = true;
    return *this;
}

ItWriter& ItWriter::packedData(int p, const std::vector<uint8_t>& bytes) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].raw = true;
    patterns_[size_t(p)].packed = bytes;
    return *this;
}

ItWriter& ItWriter::emptyPattern(int p) {
    if (patterns_.size() <= size_t(p)) pattern(p, 64);
    patterns_[size_t(p)].empty = true;
    return *this;
}

ItWriter& ItWriter::instrument(int number, const ItInstrumentData& instrument) {
    if (instruments_.size() < size_t(number)) instruments_.resize(size_t(number));
    instruments_[size_t(number) - 1] = instrument;
    return *this;
}

ItWriter& ItWriter::sample(int number, const ItSampleData& sample) {
    if (samples_.size() < size_t(number)) samples_.resize(size_t(number));
    samples_[size_t(number) - 1] = sample;
    return *this;
}

ItWriter& ItWriter::countFields(int instruments, int samples, int patterns) {
    instrumentCountField_ = instruments;
    sampleCountField_ = samples;
    patternCountField_ = patterns;
    return *this;
}

ItWriter& ItWriter::pointer(int table, int index, uint32_t raw) {
    pointerOverrides_.push_back({{table, index}, raw});
    return *this;
}

ItWriter& ItWriter::editHistory(int entries) {
    editHistory_ = entries;
    return *this;
}

ItWriter& ItWriter::trailer(const std::vector<uint8_t>& bytes) {
    trailer_ = bytes;
    return *this;
}

// IT's packing: a channel's mask byte only when it differs from the channel's last, and a
// field equal to the channel's last value through the memory bits.
std::vector<uint8_t> ItWriter::packPattern(const PatternData& p) const {
    if (p.raw) return p.packed;
    struct Memory {
        int mask = -1;
        int note = -1, instrument = -1, volume = -1, command = -1, param = -1;
    };
    std::array<Memory, 64> memory{};
    std::vector<uint8_t> out;
    static const std::vector<std::pair<int, ItCellData>> noCells;
    for (int r = 0; r < p.rows; ++r) {
        const auto& row = size_t(r) < p.cells.size() ? p.cells[size_t(r)] : noCells;
        for (const auto& [channel, c] : row) {
            Memory& m = memory[size_t(channel)];
            int mask = 0;
            auto field = [&](int value, int& last, int bit) {
                if (value < 0) return;
                if (!p.withoutMemory && value == last) {
                    mask |= bit << 4;
                } else {
                    mask |= bit;
                    last = value;
                }
            };
            field(c.note, m.note, 1);
            field(c.instrument, m.instrument, 2);
            field(c.volume, m.volume, 4);
            if (c.command >= 0) {
                if (!p.withoutMemory && c.command == m.command && c.param == m.param) {
                    mask |= 0x80;
                } else {
                    mask |= 8;
                    m.command = c.command;
                    m.param = c.param;
                }
            }
            if (mask == 0) continue;
            if (mask != m.mask || p.withoutMemory) {
                out.push_back(uint8_t(0x80 | (channel + 1)));
                out.push_back(uint8_t(mask));
                m.mask = mask;
            } else {
                out.push_back(uint8_t(channel + 1));
            }
            if (mask & 1) out.push_back(uint8_t(c.note));
            if (mask & 2) out.push_back(uint8_t(c.instrument));
            if (mask & 4) out.push_back(uint8_t(c.volume));
            if (mask & 8) {
                out.push_back(uint8_t(c.command));
                out.push_back(uint8_t(c.param));
            }
        }
        out.push_back(0);
    }
    return out;
}

namespace {

std::vector<uint8_t> instrumentBytes(const ItInstrumentData& ins, bool oldLayout) {
    if (!ins.raw.empty()) return ins.raw;
    std::vector<uint8_t> out;
    putText(out, "IMPI", 4);
    putText(out, ins.fileName, 12);
    out.push_back(0);
    if (oldLayout) {
        out.push_back(uint8_t(ins.volume.flags & 7));
        out.push_back(uint8_t(ins.volume.loopStart));
        out.push_back(uint8_t(ins.volume.loopEnd));
        out.push_back(uint8_t(ins.volume.sustainStart));
        out.push_back(uint8_t(ins.volume.sustainEnd));
        put16(out, 0);
        put16(out, ins.fadeout);
        out.push_back(uint8_t(ins.newNoteAction));
        out.push_back(ins.duplicateCheckType != 0 ? 1 : 0);
        put16(out, 0);    // tracker version
        out.push_back(0); // sample count
        out.push_back(0);
    } else {
        out.push_back(uint8_t(ins.newNoteAction));
        out.push_back(uint8_t(ins.duplicateCheckType));
        out.push_back(uint8_t(ins.duplicateCheckAction));
        put16(out, ins.fadeout);
        out.push_back(uint8_t(ins.pitchPanSeparation));
        out.push_back(uint8_t(ins.pitchPanCentre));
        out.push_back(uint8_t(ins.globalVolume));
        out.push_back(uint8_t(ins.defaultPan));
        out.push_back(uint8_t(ins.randomVolume));
        out.push_back(uint8_t(ins.randomPan));
        put16(out, 0);
        out.push_back(0);
        out.push_back(0);
    }
    putText(out, ins.name, 26);
    if (oldLayout) {
        out.insert(out.end(), 6, 0);
    } else {
        out.push_back(uint8_t(ins.filterCutoff));
        out.push_back(uint8_t(ins.filterResonance));
        out.insert(out.end(), 4, 0); // MIDI channel, program, bank
    }
    for (int key = 0; key < 120; ++key) {
        const auto entry =
            ins.keyboardSet ? ins.keyboard[size_t(key)] : std::pair{key, ins.keyboardSample};
        out.push_back(uint8_t(entry.first));
        out.push_back(uint8_t(entry.second));
    }
    if (oldLayout) {
        out.insert(out.end(), 200, 0xFF); // the per-tick table, which the loader doesn't read
        for (size_t n = 0; n < 25; ++n) {
            const bool used = n < ins.volume.nodes.size();
            out.push_back(used ? uint8_t(ins.volume.nodes[n].first) : 0xFF);
            out.push_back(used ? uint8_t(ins.volume.nodes[n].second) : 0xFF);
        }
    } else {
        for (const ItEnvelopeData* e : {&ins.volume, &ins.pan, &ins.pitch}) {
            out.push_back(uint8_t(e->flags));
            out.push_back(uint8_t(e->count >= 0 ? e->count : int(e->nodes.size())));
            out.push_back(uint8_t(e->loopStart));
            out.push_back(uint8_t(e->loopEnd));
            out.push_back(uint8_t(e->sustainStart));
            out.push_back(uint8_t(e->sustainEnd));
            for (size_t n = 0; n < 25; ++n) {
                const bool used = n < e->nodes.size();
                out.push_back(used ? uint8_t(e->nodes[n].second) : 0);
                put16(out, used ? e->nodes[n].first : 0);
            }
            out.push_back(0);
        }
    }
    out.resize(554, 0);
    return out;
}

std::vector<uint8_t> channelBytes(const std::vector<int>& values, const ItSampleData& s) {
    if (s.compressed) return ItWriter::compress(values, s.sixteenBit, s.doubleDelta);
    std::vector<uint8_t> out;
    for (int v : values) {
        if (s.sixteenBit)
            put16(out, s.unsignedData ? (v ^ 0x8000) : v);
        else
            out.push_back(uint8_t(s.unsignedData ? (v ^ 0x80) : v));
    }
    return out;
}

std::vector<uint8_t> sampleDataBytes(const ItSampleData& s) {
    if (!s.raw.empty()) return s.raw;
    std::vector<uint8_t> out = channelBytes(s.values, s);
    if (!s.right.empty()) {
        std::vector<uint8_t> right = channelBytes(s.right, s);
        out.insert(out.end(), right.begin(), right.end());
    }
    return out;
}

std::vector<uint8_t> sampleHeaderBytes(const ItSampleData& s, uint32_t dataAt) {
    const int64_t length = s.lengthFrames >= 0 ? s.lengthFrames : int64_t(s.values.size());
    int flags = length > 0 ? 1 : 0;
    if (s.sixteenBit) flags |= 2;
    if (!s.right.empty()) flags |= 4;
    if (s.compressed) flags |= 8;
    if (s.loopKind != 0) flags |= 0x10;
    if (s.sustainKind != 0) flags |= 0x20;
    if (s.loopKind == 2) flags |= 0x40;
    if (s.sustainKind == 2) flags |= 0x80;
    if (s.flagsField >= 0) flags = s.flagsField;
    int convert = (s.unsignedData ? 0 : 1) | (s.doubleDelta ? 4 : 0);
    if (s.convertField >= 0) convert = s.convertField;
    std::vector<uint8_t> out;
    putText(out, "IMPS", 4);
    putText(out, s.fileName, 12);
    out.push_back(0);
    out.push_back(uint8_t(s.globalVolume));
    out.push_back(uint8_t(flags));
    out.push_back(uint8_t(s.volume));
    putText(out, s.name, 26);
    out.push_back(uint8_t(convert));
    out.push_back(uint8_t(s.defaultPan | (s.panEnabled ? 0x80 : 0)));
    put32(out, length);
    put32(out, s.loopBegin);
    put32(out, s.loopEnd);
    put32(out, s.c5Speed);
    put32(out, s.sustainBegin);
    put32(out, s.sustainEnd);
    put32(out, dataAt);
    out.push_back(uint8_t(s.vibratoSpeed));
    out.push_back(uint8_t(s.vibratoDepth));
    out.push_back(uint8_t(s.vibratoRate));
    out.push_back(uint8_t(s.vibratoWave));
    return out;
}

} // namespace

std::vector<uint8_t> ItWriter::build(Layout* layout) const {
    Layout where;
    const int orderCount = int(orders_.size());
    const int instruments = int(instruments_.size()), samples = int(samples_.size());
    const int patterns = int(patterns_.size());
    std::vector<uint8_t> out;
    putText(out, signature_, 4);
    putText(out, songName_, 26);
    out.push_back(4); // row highlight
    out.push_back(16);
    put16(out, orderCountField_ >= 0 ? orderCountField_ : orderCount);
    put16(out, instrumentCountField_ >= 0 ? instrumentCountField_ : instruments);
    put16(out, sampleCountField_ >= 0 ? sampleCountField_ : samples);
    put16(out, patternCountField_ >= 0 ? patternCountField_ : patterns);
    put16(out, created_);
    put16(out, compatible_);
    put16(out, flags_);
    put16(out, special_ | (editHistory_ >= 0 ? 2 : 0));
    out.push_back(uint8_t(globalVolume_));
    out.push_back(uint8_t(mixVolume_));
    out.push_back(uint8_t(speed_));
    out.push_back(uint8_t(tempo_));
    out.push_back(uint8_t(separation_));
    out.push_back(0); // pitch wheel depth
    put16(out, 0);    // message length
    put32(out, 0);    // message offset
    put32(out, 0);
    out.insert(out.end(), pans_.begin(), pans_.end());
    out.insert(out.end(), channelVolumes_.begin(), channelVolumes_.end());
    for (int entry : orders_)
        out.push_back(uint8_t(entry));
    const size_t tables = out.size();
    out.resize(tables + 4 * size_t(instruments + samples + patterns), 0);
    where.tablesEnd = out.size();
    if (editHistory_ >= 0) {
        put16(out, editHistory_);
        out.insert(out.end(), size_t(editHistory_) * 8, 0x11);
    }

    auto table = [&](int which, int index) {
        const int before = which == 0 ? 0 : which == 1 ? instruments : instruments + samples;
        return tables + 4 * size_t(before + index);
    };
    const bool oldLayout = compatible_ < 0x200;
    for (int i = 0; i < instruments; ++i) {
        where.instruments.push_back(out.size());
        set32(out, table(0, i), uint32_t(out.size()));
        std::vector<uint8_t> bytes = instrumentBytes(instruments_[size_t(i)], oldLayout);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (int k = 0; k < samples; ++k) {
        where.sampleHeaders.push_back(out.size());
        set32(out, table(1, k), uint32_t(out.size()));
        out.resize(out.size() + 80, 0); // filled once the data's place is known
    }
    for (int p = 0; p < patterns; ++p) {
        const PatternData& data = patterns_[size_t(p)];
        if (data.empty) {
            where.patterns.push_back(0);
            continue;
        }
        where.patterns.push_back(out.size());
        set32(out, table(2, p), uint32_t(out.size()));
        std::vector<uint8_t> packed = packPattern(data);
        put16(out, int64_t(packed.size()));
        put16(out, data.rows);
        put32(out, 0);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (int k = 0; k < samples; ++k) {
        const ItSampleData& s = samples_[size_t(k)];
        std::vector<uint8_t> data = sampleDataBytes(s);
        where.sampleData.push_back({out.size(), data.size()});
        std::vector<uint8_t> header = sampleHeaderBytes(s, uint32_t(out.size()));
        std::copy(header.begin(), header.end(), out.begin() + long(where.sampleHeaders[size_t(k)]));
        out.insert(out.end(), data.begin(), data.end());
    }
    where.end = out.size();
    out.insert(out.end(), trailer_.begin(), trailer_.end());
    for (const auto& [at, raw] : pointerOverrides_)
        set32(out, table(at.first, at.second), raw);
    if (layout != nullptr) *layout = where;
    return out;
}

std::vector<uint8_t> ItWriter::bytes() const {
    return build(nullptr);
}

ItWriter::Layout ItWriter::layout() const {
    Layout where;
    build(&where);
    return where;
}

} // namespace gf1::test
