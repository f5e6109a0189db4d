// The XM fixtures of the seed corpora: each pattern, instrument and sample form, and real XMs
// with their samples cut short.
#include "fuzz/Seeds.h"

#include "song/FileReader.h"
#include "support/FixtureBytes.h"
#include "support/XmWriter.h"

#include <algorithm>

namespace gf1 {

namespace {

using test::set32;
using test::XmCellData;
using test::XmInstrumentData;
using test::XmSampleData;
using test::XmWriter;

XmSampleData wave(size_t frames, int step, bool sixteenBit = false) {
    XmSampleData s;
    s.sixteenBit = sixteenBit;
    for (size_t i = 0; i < frames; ++i)
        s.values.push_back(int(i) * step % (sixteenBit ? 30000 : 120) - (sixteenBit ? 15000 : 60));
    return s;
}

// Two multi-sample instruments with both envelopes, every loop kind, 8 and 16-bit data, a
// sample-less instrument, and cells using each field and effect.
XmWriter richXm() {
    XmWriter xm(6);
    xm.orders({0, 1, 2, 1, 7}).restart(1).tempo(5, 140).flags(1);
    xm.pattern(0, 64).pattern(1, 16).unpacked(1).pattern(2, 1).pattern(3, 256);
    for (int effect = 0; effect <= 0x23; ++effect)
        xm.cell(0, effect % 64, effect % 6,
                {.note = 1 + effect * 3 % 96,
                 .instrument = 1 + effect % 3,
                 .volume = 0x10 + effect * 7 % 0xF0,
                 .effect = effect,
                 .param = effect * 0x11 % 256});
    xm.cell(0, 63, 5, {.note = 97}).cell(1, 15, 0, {.note = 49, .instrument = 2});
    xm.cell(2, 0, 3, {.effect = 0xF, .param = 3}).cell(3, 255, 1, {.note = 96, .volume = 0xFF});

    XmInstrumentData lead;
    lead.name = "lead";
    lead.samples = {wave(64, 5), wave(48, 301, true), wave(32, 7)};
    lead.samples[0].loopKind = 1;
    lead.samples[0].loopStartBytes = 16;
    lead.samples[0].loopLengthBytes = 32;
    lead.samples[1].loopKind = 2;
    lead.samples[1].loopStartBytes = 8;
    lead.samples[1].loopLengthBytes = 80;
    lead.samples[1].relativeNote = -12;
    lead.samples[1].finetune = -40;
    lead.samples[2].pan = 20;
    for (size_t n = 0; n < 96; ++n)
        lead.noteSample[n] = uint8_t(n * 3 / 96);
    lead.volume = {.points = {{0, 64}, {4, 40}, {16, 50}, {40, 0}},
                   .sustain = 1,
                   .loopStart = 1,
                   .loopEnd = 2,
                   .flags = 7};
    lead.panning = {.points = {{0, 32}, {10, 0}, {20, 64}}, .sustain = 2, .flags = 3};
    lead.vibratoType = 1;
    lead.vibratoSweep = 10;
    lead.vibratoDepth = 6;
    lead.vibratoRate = 20;
    lead.fadeout = 0x200;
    XmInstrumentData bass;
    bass.samples = {wave(40, 9, true)};
    bass.samples[0].loopKind = 1;
    bass.samples[0].loopLengthBytes = 80;
    bass.headerSize = 243;
    XmInstrumentData silent;
    silent.headerSize = 33;
    xm.instrument(1, lead).instrument(2, bass).instrument(3, silent);
    return xm;
}

Seed xm(const std::string& name, const XmWriter& writer) {
    return {name + ".xm", writer.bytes()};
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return littleEndian32(b.data() + at);
}

uint16_t read16(const std::vector<uint8_t>& b, size_t at) {
    return littleEndian16(b.data() + at);
}

} // namespace

std::vector<Seed> xmSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back(xm("rich-6ch", richXm()));
    seeds.push_back(xm("amiga-2ch", XmWriter(2).flags(0).cell(0, 0, 1, {.note = 25})));
    seeds.push_back(xm("channels-32", XmWriter(32).cell(0, 1, 31, {.effect = 0xC, .param = 9})));
    seeds.push_back(xm("trailing-channels", XmWriter(16).cell(0, 2, 3, {.note = 61})));
    seeds.push_back(xm("no-patterns-no-instruments", XmWriter(4).orders({0, 3, 5})));
    seeds.push_back(xm("odd-sizes", XmWriter(3)
                                        .headerSize(300)
                                        .pattern(0, 5)
                                        .patternHeaderLength(0, 12)
                                        .cell(0, 4, 2, {.note = 12, .instrument = 1})
                                        .instrument(1, [] {
                                            XmInstrumentData ins;
                                            ins.samples = {wave(9, 3), wave(7, 11, true)};
                                            ins.sampleHeaderSize = 48;
                                            ins.headerSize = 280;
                                            return ins;
                                        }())));
    std::vector<int> orders;
    for (int i = 0; i < 256; ++i)
        orders.push_back(i % 4);
    seeds.push_back(xm("songlength-256", XmWriter(4).orders(orders).pattern(3, 2)));
    return seeds;
}

std::vector<uint8_t> xmWithShortSamples(const std::vector<uint8_t>& xm, uint32_t maxSampleBytes) {
    if (xm.size() < 80) return {};
    const size_t headerEnd = 60 + size_t(read32(xm, 60));
    const size_t patterns = read16(xm, 70), instruments = read16(xm, 72);
    size_t at = headerEnd;
    for (size_t p = 0; p < patterns; ++p) {
        if (at + 9 > xm.size()) return {};
        at += read32(xm, at) + read16(xm, at + 7);
    }
    if (at > xm.size()) return {};
    std::vector<uint8_t> out(xm.begin(), xm.begin() + long(at));
    for (size_t i = 0; i < instruments; ++i) {
        if (at + 29 > xm.size()) return {};
        const size_t headerSize = read32(xm, at), count = read16(xm, at + 27);
        const size_t sampleHeaderSize = count > 0 ? read32(xm, at + 29) : 0;
        if (count > 16 || headerSize > 4096 || sampleHeaderSize > 4096 ||
            at + headerSize + count * sampleHeaderSize > xm.size())
            return {};
        out.insert(out.end(), xm.begin() + long(at), xm.begin() + long(at + headerSize));
        at += headerSize;
        std::vector<uint32_t> lengths, kept;
        for (size_t s = 0; s < count; ++s) {
            const size_t header = out.size();
            out.insert(out.end(), xm.begin() + long(at), xm.begin() + long(at + sampleHeaderSize));
            const bool wide = (xm[at + 14] & 0x10) != 0;
            const uint32_t length = read32(xm, at);
            const uint32_t cut = std::min(length, wide ? maxSampleBytes & ~1u : maxSampleBytes);
            const uint32_t loopStart = std::min(read32(xm, at + 4), cut);
            set32(out, header, cut);
            set32(out, header + 4, loopStart);
            set32(out, header + 8, std::min(read32(xm, at + 8), cut - loopStart));
            lengths.push_back(length);
            kept.push_back(cut);
            at += sampleHeaderSize;
        }
        for (size_t s = 0; s < count; ++s) {
            if (at + lengths[s] > xm.size()) return {};
            out.insert(out.end(), xm.begin() + long(at), xm.begin() + long(at + kept[s]));
            at += lengths[s];
        }
    }
    return out;
}

} // namespace gf1
