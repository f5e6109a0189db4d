// The IT fixtures of the seed corpora: each instrument layout, sample storage and packing form,
// and real ITs with their samples cut short.
#include "fuzz/Seeds.h"

#include "song/FileReader.h"
#include "song/ItSampleCompression.h"
#include "support/ItWriter.h"

#include <algorithm>

namespace gf1 {

namespace {

using test::ItCellData;
using test::ItInstrumentData;
using test::ItSampleData;
using test::ItWriter;

ItSampleData wave(size_t frames, int step, bool sixteenBit = false) {
    ItSampleData s;
    s.sixteenBit = sixteenBit;
    for (size_t i = 0; i < frames; ++i)
        s.values.push_back(int(i) * step % (sixteenBit ? 30000 : 120) - (sixteenBit ? 15000 : 60));
    return s;
}

// Instrument mode with every envelope, NNA and duplicate check; samples of every storage and
// loop kind; cells using each volume column range and command, packed with the memory.
ItWriter richIt() {
    ItWriter it;
    it.flags(0x3D).orders({0, 1, 254, 2, 1, 255, 3}).editHistory(1).tempo(5, 140);
    it.channelPan(1, 100).channelPan(2, 0x80 | 10).channelVolume(3, 20);
    it.pattern(0, 64).pattern(1, 32).withoutMemory(1).pattern(2, 200).emptyPattern(3);
    static const int volumes[] = {0, 64, 65, 80, 90, 100, 110, 120, 128, 192, 195, 210, 255};
    for (int command = 1; command <= 26; ++command)
        it.cell(0, command * 2, command % 6,
                {.note = command * 4 % 120,
                 .instrument = 1 + command % 3,
                 .volume = volumes[command % 13],
                 .command = command,
                 .param = command * 0x11 % 256});
    it.cell(0, 60, 5, {.note = 255}).cell(0, 61, 5, {.note = 254}).cell(0, 62, 5, {.note = 130});
    it.cell(0, 63, 5, {.note = 130, .instrument = 2});
    it.cell(1, 31, 0, {.note = 60, .instrument = 1, .volume = 32, .command = 19, .param = 0x73});
    it.cell(2, 199, 63, {.command = 26, .param = 0x40});

    ItInstrumentData lead;
    lead.name = "lead";
    lead.newNoteAction = 3;
    lead.duplicateCheckType = 1;
    lead.duplicateCheckAction = 2;
    lead.fadeout = 256;
    lead.pitchPanSeparation = 8;
    lead.defaultPan = 20;
    lead.randomVolume = 10;
    lead.filterCutoff = 0x80 | 90;
    lead.keyboardSet = true;
    for (int key = 0; key < 120; ++key)
        lead.keyboard[size_t(key)] = {std::max(key - 12, 0), 1 + key % 4};
    lead.volume = {.nodes = {{0, 64}, {4, 40}, {16, 50}, {40, 0}},
                   .flags = 7,
                   .loopStart = 1,
                   .loopEnd = 2,
                   .sustainStart = 1,
                   .sustainEnd = 1};
    lead.pan = {.nodes = {{0, 0}, {10, 20}, {20, 236}}, .flags = 0x0D, .sustainEnd = 1};
    lead.pitch = {.nodes = {{0, 0}, {30, 12}}, .flags = 3, .loopEnd = 1};
    ItInstrumentData pad;
    pad.newNoteAction = 1;
    pad.keyboardSample = 5;
    pad.pitch = {.nodes = {{0, 32}, {8, 0}}, .flags = 0x81};
    ItInstrumentData off;
    off.newNoteAction = 2;
    off.duplicateCheckType = 3;
    off.keyboardSample = 2;
    it.instrument(1, lead).instrument(2, pad).instrument(3, off);

    ItSampleData plain = wave(64, 5);
    plain.loopKind = 1;
    plain.loopBegin = 16;
    plain.loopEnd = 48;
    plain.vibratoDepth = 8;
    plain.vibratoRate = 20;
    ItSampleData packed = wave(48, 301, true);
    packed.compressed = true;
    packed.loopKind = 2;
    packed.loopBegin = 4;
    packed.loopEnd = 40;
    packed.sustainKind = 1;
    packed.sustainBegin = 8;
    packed.sustainEnd = 16;
    ItSampleData twice = wave(40, 7);
    twice.compressed = twice.doubleDelta = true;
    twice.sustainKind = 2;
    twice.sustainBegin = 2;
    twice.sustainEnd = 30;
    ItSampleData stereo = wave(32, 9, true);
    stereo.right = wave(32, 13, true).values;
    stereo.panEnabled = true;
    ItSampleData unsignedOne = wave(20, 3);
    unsignedOne.unsignedData = true;
    it.sample(1, plain).sample(2, packed).sample(3, twice).sample(4, stereo).sample(5, unsignedOne);
    return it;
}

// The old instrument layout and an 8-bit compressed stereo sample.
ItWriter oldIt() {
    ItWriter it;
    it.versions(0x0106, 0x0100).flags(0x0D).orders({0, 255});
    it.cell(0, 0, 0, {.note = 48, .instrument = 1}).cell(0, 4, 1, {.note = 255});
    ItInstrumentData ins;
    ins.newNoteAction = 2;
    ins.duplicateCheckType = 1;
    ins.fadeout = 32;
    ins.volume = {.nodes = {{0, 64}, {6, 32}, {12, 0}},
                  .flags = 7,
                  .loopEnd = 1,
                  .sustainStart = 1,
                  .sustainEnd = 2};
    it.instrument(1, ins);
    ItSampleData s = wave(50, 11);
    s.right = wave(50, 5).values;
    s.compressed = true;
    it.sample(1, s);
    return it;
}

Seed itSeed(const std::string& name, const ItWriter& writer) {
    return {name + ".it", writer.bytes()};
}

void write32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(value >> (8 * i));
}

// One channel of a sample's data cut to `frames`: plain bytes copied, compressed ones decoded
// and coded again. `at` moves past the channel's data; false when it can't be followed.
bool shortChannel(const std::vector<uint8_t>& b, size_t& at, uint32_t length, uint32_t frames,
                  bool wide, bool compressed, bool doubleDelta, std::vector<uint8_t>& out) {
    const size_t frameBytes = wide ? 2 : 1;
    if (!compressed) {
        if (at + size_t(length) * frameBytes > b.size()) return false;
        out.insert(out.end(), b.begin() + long(at), b.begin() + long(at + frames * frameBytes));
        at += size_t(length) * frameBytes;
        return true;
    }
    std::vector<uint8_t> decoded(size_t(frames) * frameBytes);
    size_t used = 0;
    if (unpackItSample(b.data() + at, b.size() - at, frames, {wide, doubleDelta}, decoded.data(),
                       used) != ItUnpackResult::Ok)
        return false;
    std::vector<int> values;
    for (size_t i = 0; i < frames; ++i)
        values.push_back(wide ? int(int16_t(decoded[2 * i] | decoded[2 * i + 1] << 8))
                              : int(int8_t(decoded[i])));
    const std::vector<uint8_t> coded = ItWriter::compress(values, wide, doubleDelta);
    out.insert(out.end(), coded.begin(), coded.end());
    // the rest of the channel's blocks
    const uint32_t perBlock = itPackedBlockFrames(wide);
    for (uint32_t left = length; left > 0; left -= std::min(left, perBlock)) {
        if (at + 2 > b.size()) return false;
        at += 2 + size_t(littleEndian16(b.data() + at));
    }
    return at <= b.size();
}

} // namespace

std::vector<Seed> itSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back(itSeed("rich", richIt()));
    seeds.push_back(itSeed("old-layout", oldIt()));
    seeds.push_back(itSeed("sample-mode", ItWriter()
                                              .flags(0x01)
                                              .sample(1, wave(30, 3))
                                              .cell(0, 0, 0, {.note = 60, .instrument = 1})));
    seeds.push_back(itSeed("channels-64", ItWriter().cell(0, 3, 63, {.note = 1, .volume = 130})));
    std::vector<int> orders;
    for (int i = 0; i < 256; ++i)
        orders.push_back(i % 3);
    seeds.push_back(itSeed("orders-256", ItWriter().orders(orders).pattern(2, 1)));
    seeds.push_back(itSeed("nothing", ItWriter().orders({})));
    return seeds;
}

std::vector<uint8_t> itWithShortSamples(const std::vector<uint8_t>& it, uint32_t maxFrames) {
    constexpr size_t header = 0xC0;
    if (it.size() < header || it[0] != 'I' || it[1] != 'M' || it[2] != 'P' || it[3] != 'M')
        return {};
    const size_t orders = littleEndian16(it.data() + 0x20),
                 instruments = littleEndian16(it.data() + 0x22);
    const size_t samples = littleEndian16(it.data() + 0x24),
                 patterns = littleEndian16(it.data() + 0x26);
    const size_t tables = header + orders;
    const size_t tablesEnd = tables + 4 * (instruments + samples + patterns);
    if (tablesEnd > it.size()) return {};
    std::vector<uint8_t> out(it.begin(), it.begin() + long(tablesEnd));
    auto copyBlock = [&](size_t table, size_t bytes) {
        const uint32_t at = littleEndian32(it.data() + table);
        if (at == 0) return true;
        if (at + bytes > it.size()) return false;
        write32(out, table, uint32_t(out.size()));
        out.insert(out.end(), it.begin() + long(at), it.begin() + long(at + bytes));
        return true;
    };
    for (size_t i = 0; i < instruments; ++i)
        if (!copyBlock(tables + 4 * i, 554)) return {};
    std::vector<size_t> headerAt(samples, 0);
    for (size_t k = 0; k < samples; ++k) {
        const size_t table = tables + 4 * (instruments + k);
        if (littleEndian32(it.data() + table) != 0) headerAt[k] = out.size();
        if (!copyBlock(table, 80)) return {};
    }
    for (size_t p = 0; p < patterns; ++p) {
        const size_t table = tables + 4 * (instruments + samples + p);
        const uint32_t at = littleEndian32(it.data() + table);
        if (at != 0 &&
            (at + 8 > it.size() || !copyBlock(table, 8 + size_t(littleEndian16(it.data() + at)))))
            return {};
    }
    for (size_t k = 0; k < samples; ++k) {
        if (headerAt[k] == 0) continue;
        const size_t h = headerAt[k];
        const uint8_t flags = out[h + 0x12];
        const uint32_t length = littleEndian32(out.data() + h + 0x30);
        if ((flags & 1) == 0 || length == 0) continue;
        const bool wide = (flags & 2) != 0, compressed = (flags & 8) != 0;
        const bool doubleDelta = compressed && (out[h + 0x2E] & 4) != 0;
        const uint32_t frames = std::min(length, maxFrames);
        size_t at = littleEndian32(out.data() + h + 0x48);
        write32(out, h + 0x48, uint32_t(out.size()));
        write32(out, h + 0x30, frames);
        for (size_t loop : {size_t(0x34), size_t(0x40)}) {
            const uint32_t end = std::min(littleEndian32(out.data() + h + loop + 4), frames);
            write32(out, h + loop + 4, end);
            write32(out, h + loop,
                    std::min(littleEndian32(out.data() + h + loop), end > 0 ? end - 1 : 0));
        }
        for (int c = 0; c < ((flags & 4) != 0 ? 2 : 1); ++c)
            if (!shortChannel(it, at, length, frames, wide, compressed, doubleDelta, out))
                return {};
    }
    return out;
}

} // namespace gf1
