// The XM loader: header fields and their range checks, pattern unpacking, instruments with
// their note maps and envelopes, delta-coded sample data, loop kinds, refused values and files
// cut short.
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gf1::test {
namespace {

XmSampleData wave(size_t frames, bool sixteenBit = false) {
    XmSampleData s;
    s.sixteenBit = sixteenBit;
    for (size_t i = 0; i < frames; ++i)
        s.values.push_back(int((i * 37) % 200) - 100);
    return s;
}

XmInstrumentData oneSample(const XmSampleData& sample) {
    XmInstrumentData ins;
    ins.samples = {sample};
    return ins;
}

int16_t frame16(const Sample& s, size_t i) {
    return int16_t(s.data[2 * i] | s.data[2 * i + 1] << 8);
}

TEST(XmHeader, IdMustMatchExactly) {
    for (const char* id : {"Extended module: ", "Extended Module:_", "Extended Module  "}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(loadXm(XmWriter().id(id)).result, SND_ERR_UNKNOWN_FORMAT);
    }
    EXPECT_EQ(loadXmBytes(ModWriter().bytes()).result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadXm(XmWriter()).result, SND_OK);
}

TEST(XmHeader, MissingFileIsReported) {
    XmSong song("/nonexistent/gf1play/none.xm");
    EXPECT_EQ(song.load(), SND_ERR_FILE_NOT_FOUND);
}

TEST(XmHeader, FieldsAreRead) {
    XmWriter xm(6);
    std::vector<int> orders(200, 1);
    orders[0] = 0;
    orders[150] = 2;
    xm.orders(orders).restart(3).tempo(4, 150).flags(1).moduleName("A Song Name Of 20 Ch!");
    xm.trackerName("FastTracker v2.00").pattern(2, 64).cell(2, 0, 5, {.note = 1});
    Loaded loaded = loadXm(xm);
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    EXPECT_STREQ(song.title(), "A Song Name Of 20 Ch");
    EXPECT_STREQ(song.trackerName, "FastTracker v2.00");
    EXPECT_EQ(song.version, 0x0104);
    EXPECT_EQ(song.songLength, 200);
    EXPECT_EQ(song.restartPosition, 3);
    EXPECT_EQ(song.declaredChannels, 6);
    EXPECT_EQ(song.channelCount, 6);
    EXPECT_EQ(song.patternCount, 3);
    EXPECT_EQ(song.instrumentCount, 0);
    EXPECT_EQ(song.sampleCount, 0);
    EXPECT_TRUE(song.linearFrequencies);
    EXPECT_EQ(song.initialSpeed, 4);
    EXPECT_EQ(song.initialTempo, 150);
    EXPECT_EQ(song.orders[150], 2);
    EXPECT_EQ(song.orders[1], 1);
    EXPECT_EQ(song.orders[199], 1);
    EXPECT_TRUE(song.samplesMayBeReduced);
    EXPECT_EQ(song.masterVolume, 255);
    EXPECT_EQ(song.patterns, nullptr);
    EXPECT_EQ(song.pans[5], 8);
    EXPECT_FALSE(asXm(loadXm(XmWriter().flags(0))).linearFrequencies);
}

TEST(XmHeader, OutOfRangeTimingAndLengthsAreCutIntoRange) {
    struct Case {
        int length, restart, speed, bpm;
        int wantLength, wantRestart, wantSpeed, wantBpm;
    } cases[] = {
        {0, 0, 0, 0, 1, 0, 6, 125},           {300, 299, 40, 300, 256, 0, 31, 255},
        {5, 5, 1, 20, 5, 0, 1, 32},           {5, 4, 31, 32, 5, 4, 31, 32},
        {256, 0, 0x1F, 255, 256, 0, 31, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length * 1000 + c.speed);
        Loaded loaded =
            loadXm(XmWriter().songLength(c.length).restart(c.restart).tempo(c.speed, c.bpm));
        ASSERT_EQ(loaded.result, SND_OK);
        const XmSong& song = asXm(loaded);
        EXPECT_EQ(song.songLength, c.wantLength);
        EXPECT_EQ(song.restartPosition, c.wantRestart);
        EXPECT_EQ(song.initialSpeed, c.wantSpeed);
        EXPECT_EQ(song.initialTempo, c.wantBpm);
    }
}

TEST(XmHeader, RefusedValues) {
    XmInstrumentData seventeen;
    for (int s = 0; s < 17; ++s)
        seventeen.samples.push_back(wave(4));
    XmInstrumentData tinyHeader;
    tinyHeader.headerSize = 3;
    struct Case {
        const char* what;
        XmWriter writer;
    } cases[] = {
        {"no channels", XmWriter().channels(0)},
        {"33 channels", XmWriter().channels(33)},
        {"257 patterns", XmWriter().patternCountField(257)},
        {"129 instruments", XmWriter().instrumentCountField(129)},
        {"version 0x0103", XmWriter().version(0x0103)},
        {"version 0x0105", XmWriter().version(0x0105)},
        {"header size 19", XmWriter().headerSize(19)},
        {"pattern header 8", XmWriter().pattern(0, 64).patternHeaderLength(0, 8)},
        {"0 rows", XmWriter().pattern(0, 0)},
        {"257 rows", XmWriter().pattern(0, 257)},
        {"instrument header 3", XmWriter().instrument(1, tinyHeader)},
        {"17 samples", XmWriter().instrument(1, seventeen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadXm(c.writer).result, SND_ERR_UNKNOWN_FORMAT);
    }
    XmInstrumentData sixteen;
    for (int s = 0; s < 16; ++s)
        sixteen.samples.push_back(wave(4));
    Loaded widest = loadXm(XmWriter(32)
                               .pattern(0, 256)
                               .cell(0, 255, 31, {.effect = 0xF, .param = 3})
                               .patternCountField(1)
                               .instrument(1, sixteen));
    ASSERT_EQ(widest.result, SND_OK);
    EXPECT_EQ(widest.song->channelCount, 32);
    EXPECT_EQ(widest.song->sampleCount, 16);
}

TEST(XmHeader, HeaderSizeIsHonoured) {
    // 30 bytes: the fields and 10 order entries; the patterns follow at once
    XmWriter shortTable;
    shortTable.orders({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}).headerSize(30);
    shortTable.pattern(0, 64).pattern(1, 32).cell(1, 0, 0, {.note = 49});
    Loaded loaded = loadXm(shortTable);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(asXm(loaded).orders[9], 1);
    EXPECT_EQ(asXm(loaded).orders[10], 0);
    EXPECT_EQ(asXm(loaded).rowsOf(1), 32);

    // extra bytes after the order table are skipped
    Loaded longer = loadXm(XmWriter().headerSize(300).pattern(0, 7).cell(0, 6, 3, {.note = 2}));
    ASSERT_EQ(longer.result, SND_OK);
    EXPECT_EQ(asXm(longer).rowsOf(0), 7);
    EXPECT_EQ(asXm(longer).cellAt(0, 6, 3).note, 2);
}

TEST(XmPatterns, PackedAndPlainCellsDecodeAlike) {
    const XmCellData cells[] = {
        {.note = 49, .instrument = 1, .volume = 0x40, .effect = 0xC, .param = 0x20}, // plain
        {.note = 97},                                                                // key off
        {.instrument = 3},
        {.volume = 0x10},
        {.effect = 0x10, .param = 0x40}, // Gxx
        {.param = 0x37},                 // arpeggio 0 with a parameter
        {.note = 96, .effect = 0x21, .param = 0x12},
    };
    XmWriter xm(7);
    xm.orders({0, 1}).pattern(0, 4).pattern(1, 4).unpacked(1);
    for (int c = 0; c < 7; ++c)
        xm.cell(0, 2, c, cells[c]).cell(1, 2, c, cells[c]);
    Loaded loaded = loadXm(xm);
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < 7; ++c) {
            SCOPED_TRACE(p * 10 + c);
            const XmCell& got = song.cellAt(p, 2, c);
            EXPECT_EQ(got.note, cells[c].note);
            EXPECT_EQ(got.instrument, cells[c].instrument);
            EXPECT_EQ(got.volume, cells[c].volume);
            EXPECT_EQ(got.effect, cells[c].effect);
            EXPECT_EQ(got.param, cells[c].param);
            EXPECT_EQ(song.cellAt(p, 1, c).note | song.cellAt(p, 3, c).effect, 0);
        }
    }
}

TEST(XmPatterns, RowCountsAndEmptyPatterns) {
    XmWriter xm(2);
    xm.orders({0, 1, 2, 9}).pattern(0, 1).cell(0, 0, 1, {.note = 13});
    xm.pattern(1, 256).cell(1, 255, 0, {.note = 14}).pattern(2, 100); // pattern 2 stores nothing
    Loaded loaded = loadXm(xm);
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    EXPECT_EQ(song.rowsOf(0), 1);
    EXPECT_EQ(song.cellAt(0, 0, 1).note, 13);
    EXPECT_EQ(song.rowsOf(1), 256);
    EXPECT_EQ(song.cellAt(1, 255, 0).note, 14);
    EXPECT_EQ(song.rowsOf(2), 100);
    EXPECT_EQ(song.xmPatterns[2].cells, nullptr);
    EXPECT_EQ(song.cellAt(2, 50, 1).note, 0);
    // an order past the pattern count plays 64 empty rows
    EXPECT_EQ(song.rowsOf(9), 64);
    EXPECT_EQ(song.cellAt(9, 0, 0).note, 0);
    EXPECT_EQ(song.cellAt(0, 1, 0).note, 0); // past the last row
}

TEST(XmPatterns, CellValuesAreRangeChecked) {
    struct Case {
        XmCellData written;
        XmCell expected;
    } cases[] = {
        {{.note = 97}, {97, 0, 0, 0, 0}},
        {{.note = 98}, {0, 0, 0, 0, 0}},
        {{.note = 0xFF, .instrument = 2}, {0, 2, 0, 0, 0}},
        {{.instrument = 200}, {0, 200, 0, 0, 0}}, // the tracker's invalid instrument
        {{.volume = 0x0F}, {0, 0, 0, 0, 0}},
        {{.volume = 0x50}, {0, 0, 0x50, 0, 0}},
        {{.volume = 0x51}, {0, 0, 0, 0, 0}},
        {{.volume = 0x5F}, {0, 0, 0, 0, 0}},
        {{.volume = 0x60}, {0, 0, 0x60, 0, 0}},
        {{.volume = 0xFF}, {0, 0, 0xFF, 0, 0}},
        {{.effect = 0x23, .param = 1}, {0, 0, 0, 0x23, 1}},
        {{.effect = 0x24, .param = 1}, {0, 0, 0, 0, 0}},
    };
    XmWriter xm(1);
    int row = 0;
    for (const Case& c : cases)
        xm.cell(0, row++, 0, c.written);
    Loaded loaded = loadXm(xm);
    ASSERT_EQ(loaded.result, SND_OK);
    row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        const XmCell& got = asXm(loaded).cellAt(0, row++, 0);
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0);
    }
}

TEST(XmPatterns, PackedSizeIsHonoured) {
    // Data ending inside a cell: the cells before it are kept, that one and the rest are empty;
    // bytes past the pattern's cells are never read as cells. The next pattern must still be
    // read from its own place.
    struct Case {
        std::vector<uint8_t> data;
        int cellsKept;
    } cases[] = {
        {{0x83, 49, 1, 0x81, 50}, 2},
        {{0x83, 49, 1, 0x83, 50}, 1},
        {{49, 1, 0x20, 0, 0, 50, 1}, 1}, // a plain note needs all four other bytes
        {{0x81, 51, 0x80, 0x81, 52, 0x80, 0x81, 53, 0xEE}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellsKept);
        XmWriter xm(2);
        xm.orders({0, 1}).pattern(0, 2).packedData(0, c.data).pattern(1, 3);
        xm.cell(1, 2, 1, {.note = 60});
        Loaded loaded = loadXm(xm);
        ASSERT_EQ(loaded.result, SND_OK);
        const XmSong& song = asXm(loaded);
        int kept = 0;
        for (int cell = 0; cell < 4; ++cell)
            if (song.cellAt(0, cell / 2, cell % 2).note != 0 ||
                song.cellAt(0, cell / 2, cell % 2).instrument != 0)
                ++kept;
        EXPECT_EQ(kept, c.cellsKept);
        EXPECT_EQ(song.rowsOf(1), 3);
        EXPECT_EQ(song.cellAt(1, 2, 1).note, 60);
    }
}

TEST(XmChannels, TrailingChannelsNoCellUsesAreDropped) {
    XmWriter xm(8);
    xm.orders({0, 1}).pattern(0, 4).pattern(1, 4);
    xm.cell(0, 1, 0, {.note = 1}).cell(0, 3, 2, {.effect = 0xF, .param = 0x80});
    xm.cell(1, 3, 1, {.note = 25, .volume = 0x30});
    Loaded loaded = loadXm(xm);
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    EXPECT_EQ(song.declaredChannels, 8);
    EXPECT_EQ(song.channelCount, 3);
    EXPECT_EQ(song.cellAt(0, 1, 0).note, 1);
    EXPECT_EQ(song.cellAt(0, 3, 2).param, 0x80);
    EXPECT_EQ(song.cellAt(1, 3, 1).note, 25);
    EXPECT_EQ(song.cellAt(1, 3, 1).volume, 0x30);
    EXPECT_EQ(song.cellAt(1, 3, 3).note, 0); // beyond the kept channels

    Loaded silent = loadXm(XmWriter(16).pattern(0, 64));
    ASSERT_EQ(silent.result, SND_OK);
    EXPECT_EQ(silent.song->channelCount, 1);
    EXPECT_EQ(asXm(silent).declaredChannels, 16);
}

TEST(XmInstruments, NoneOneAndSeveralSamples) {
    XmInstrumentData empty;
    empty.name = "nothing here";
    XmInstrumentData single = oneSample(wave(10));
    single.name = "single";
    XmInstrumentData several;
    several.samples = {wave(4), wave(6, true), wave(0), wave(3)};
    for (int n = 0; n < 96; ++n)
        several.noteSample[size_t(n)] = uint8_t(n / 24); // 0..3
    several.noteSample[95] = 4;                          // no such sample
    XmInstrumentData emptyLong; // sample-less with the usual header size: nothing else follows
    emptyLong.headerSize = 263;
    XmWriter xm;
    xm.instrument(1, empty).instrument(2, single).instrument(3, emptyLong).instrument(4, several);
    Loaded loaded = loadXm(xm);
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    EXPECT_EQ(song.instrumentCount, 4);
    EXPECT_EQ(song.sampleCount, 5);
    EXPECT_STREQ(song.instruments[0].name, "nothing here");
    EXPECT_EQ(song.instruments[0].sampleCount, 0);
    EXPECT_EQ(song.instruments[1].firstSample, 0);
    EXPECT_EQ(song.instruments[1].sampleCount, 1);
    EXPECT_EQ(song.instruments[3].firstSample, 1);
    EXPECT_EQ(song.instruments[3].sampleCount, 4);
    EXPECT_EQ(song.samples[0].length, 10u);
    EXPECT_EQ(song.samples[2].length, 12u);
    EXPECT_EQ(song.samples[2].flags, SAMPLE_16BIT);
    EXPECT_EQ(song.samples[3].data, nullptr);
    EXPECT_EQ(song.samples[4].length, 3u);

    EXPECT_EQ(song.sampleFor(1, 49), -1);
    EXPECT_EQ(song.sampleFor(2, 1), 0);
    EXPECT_EQ(song.sampleFor(4, 1), 1);
    EXPECT_EQ(song.sampleFor(4, 25), 2);
    EXPECT_EQ(song.sampleFor(4, 95), 4);
    EXPECT_EQ(song.sampleFor(4, 96), -1);
    EXPECT_EQ(song.sampleFor(5, 1), -1);
    EXPECT_EQ(song.sampleFor(2, 97), -1);
}

TEST(XmInstruments, HeaderSizesAreHonoured) {
    for (int64_t size : {243, 263, 300}) {
        for (int64_t sampleHeader : {40, 64}) {
            SCOPED_TRACE(size * 100 + sampleHeader);
            XmInstrumentData first = oneSample(wave(5));
            first.headerSize = size;
            first.sampleHeaderSize = sampleHeader;
            first.fadeout = 0x123;
            first.samples.push_back(wave(7));
            first.samples[1].name = "second";
            XmWriter xm;
            xm.instrument(1, first).instrument(2, oneSample(wave(9)));
            Loaded loaded = loadXm(xm);
            ASSERT_EQ(loaded.result, SND_OK);
            const XmSong& song = asXm(loaded);
            EXPECT_EQ(song.instruments[0].fadeout, 0x123);
            EXPECT_STREQ(song.sampleInfo[1].name, "second");
            EXPECT_EQ(song.samples[1].length, 7u);
            EXPECT_EQ(song.samples[2].length, 9u);
            EXPECT_EQ(int8_t(song.samples[2].data[8]), wave(9).values[8]);
        }
    }
    // A header that ends before the note map: the fields it leaves out read as zero.
    XmInstrumentData cut = oneSample(wave(3));
    cut.headerSize = 33;
    cut.noteSample.fill(5);
    cut.fadeout = 100;
    Loaded loaded = loadXm(XmWriter().instrument(1, cut));
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(asXm(loaded).instruments[0].noteSample[10], 0);
    EXPECT_EQ(asXm(loaded).instruments[0].fadeout, 0);
    EXPECT_EQ(loaded.song->samples[0].length, 3u);
}

TEST(XmInstruments, EnvelopesAndVibrato) {
    XmInstrumentData ins = oneSample(wave(4));
    ins.volume = {.points = {{0, 64}, {10, 32}, {20, 80}, {40, 0}},
                  .sustain = 1,
                  .loopStart = 1,
                  .loopEnd = 3,
                  .flags = 7};
    ins.panning = {.points = {{0, 32}, {5, 0}, {5, 64}, {9, 10}}, .sustain = 3, .flags = 3};
    ins.vibratoType = 2;
    ins.vibratoSweep = 200;
    ins.vibratoDepth = 20;
    ins.vibratoRate = 70;
    ins.fadeout = 0x1000;
    Loaded loaded = loadXm(XmWriter().instrument(1, ins));
    ASSERT_EQ(loaded.result, SND_OK);
    const XmInstrument& got = asXm(loaded).instruments[0];
    const XmEnvelope& volume = got.volumeEnvelope;
    EXPECT_EQ(volume.pointCount, 4);
    EXPECT_EQ(volume.points[1].tick, 10);
    EXPECT_EQ(volume.points[1].value, 32);
    EXPECT_EQ(volume.points[2].value, 64); // values stop at 64
    EXPECT_EQ(volume.sustainPoint, 1);
    EXPECT_EQ(volume.loopStart, 1);
    EXPECT_EQ(volume.loopEnd, 3);
    EXPECT_EQ(volume.flags, XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN | XM_ENVELOPE_LOOP);
    // the panning envelope ends before the point that doesn't move on, losing its sustain
    const XmEnvelope& panning = got.panningEnvelope;
    EXPECT_EQ(panning.pointCount, 2);
    EXPECT_EQ(panning.flags, XM_ENVELOPE_ON);
    EXPECT_EQ(got.vibratoType, 2);
    EXPECT_EQ(got.vibratoSweep, 200);
    EXPECT_EQ(got.vibratoDepth, 15);
    EXPECT_EQ(got.vibratoRate, 63);
    EXPECT_EQ(got.fadeout, 0xFFF);
}

TEST(XmInstruments, EnvelopeMarksAreChecked) {
    struct Case {
        const char* what;
        XmEnvelopeData written;
        int count, flags;
    } cases[] = {
        {"loop end past the points", {.points = {{0, 1}, {4, 2}}, .loopEnd = 2, .flags = 5}, 2, 1},
        {"loop backwards", {.points = {{0, 1}, {4, 2}}, .loopStart = 1, .flags = 5}, 2, 1},
        {"one-point loop",
         {.points = {{0, 1}, {4, 2}}, .loopStart = 1, .loopEnd = 1, .flags = 5},
         2,
         5},
        {"sustain past the points", {.points = {{0, 1}}, .sustain = 1, .flags = 3}, 1, 1},
        {"no points", {.points = {}, .flags = 7}, 0, 0},
        {"count above 12", {.points = {{0, 1}, {1, 2}}, .flags = 1, .count = 200}, 12, 1},
        {"off stays off", {.points = {{0, 1}, {4, 2}}, .loopEnd = 1, .flags = 4}, 2, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // the count-above-12 case: the rest of the 12 stored points must rise too
        if (c.written.count == 200)
            for (int p = 2; p < 12; ++p)
                c.written.points.push_back({p * 3, 10});
        XmInstrumentData ins = oneSample(wave(2));
        ins.volume = c.written;
        Loaded loaded = loadXm(XmWriter().instrument(1, ins));
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(asXm(loaded).instruments[0].volumeEnvelope.pointCount, c.count);
        EXPECT_EQ(asXm(loaded).instruments[0].volumeEnvelope.flags, c.flags);
    }
}

TEST(XmSamples, EightBitDeltasDecodeToWorkedValues) {
    XmSampleData s;
    s.raw = {0x00, 0x0A, 0xF1, 0x84, 0x01, 0xFF}; // deltas 0, +10, -15, +132, +1, -1
    Loaded loaded = loadXm(XmWriter().instrument(1, oneSample(s)));
    ASSERT_EQ(loaded.result, SND_OK);
    const Sample& got = loaded.song->samples[0];
    const uint8_t expected[] = {0x00, 0x0A, 0xFB, 0x7F, 0x80, 0x7F}; // 0, 10, -5, 127, -128, 127
    ASSERT_EQ(got.length, sizeof expected);
    EXPECT_EQ(std::memcmp(got.data, expected, sizeof expected), 0);
}

TEST(XmSamples, SixteenBitDeltasAreWordDeltas) {
    XmSampleData s;
    s.sixteenBit = true;
    // word deltas 0x1000, 0x2000, 0xF000, 0x8000, 0x8000, 0x00FF
    s.raw = {0x00, 0x10, 0x00, 0x20, 0x00, 0xF0, 0x00, 0x80, 0x00, 0x80, 0xFF, 0x00};
    XmInstrumentData ins = oneSample(s);
    ins.samples.push_back(wave(3)); // read from right after the first one's data
    Loaded loaded = loadXm(XmWriter().instrument(1, ins));
    ASSERT_EQ(loaded.result, SND_OK);
    const Sample& got = loaded.song->samples[0];
    ASSERT_EQ(got.length, 12u);
    const int16_t expected[] = {0x1000, 0x3000, 0x2000, int16_t(0xA000), 0x2000, 0x20FF};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(frame16(got, i), expected[i]) << i;
    EXPECT_EQ(int8_t(loaded.song->samples[1].data[2]), wave(3).values[2]);

    // an odd byte count: the last byte is no frame and is stepped over
    XmSampleData odd = wave(3, true);
    odd.raw = XmWriter::deltas16({100, -100, 300});
    odd.raw.push_back(0x77);
    XmInstrumentData pair = oneSample(odd);
    pair.samples.push_back(wave(2));
    Loaded oddLoaded = loadXm(XmWriter().instrument(1, pair));
    ASSERT_EQ(oddLoaded.result, SND_OK);
    const Sample& oddGot = oddLoaded.song->samples[0];
    EXPECT_EQ(oddGot.length, 6u);
    EXPECT_EQ(frame16(oddGot, 2), 300);
    EXPECT_EQ(int8_t(oddLoaded.song->samples[1].data[1]), wave(2).values[1]);
}

TEST(XmSamples, LoopKindsAndTheirFlags) {
    struct Case {
        const char* what;
        bool wide;
        int kind;
        int64_t start, length;
        uint8_t flags;
        uint8_t loopKind;
        uint32_t wantStart, wantLength;
    } cases[] = {
        {"none", false, 0, 4, 8, 0, XM_LOOP_NONE, 0, 0},
        {"forward", false, 1, 4, 8, SAMPLE_LOOPED, XM_LOOP_FORWARD, 4, 8},
        {"ping-pong", false, 2, 4, 8, SAMPLE_LOOPED | SAMPLE_BIDIRECTIONAL, XM_LOOP_PINGPONG, 4, 8},
        {"reserved kind 3", false, 3, 4, 8, 0, XM_LOOP_NONE, 0, 0},
        {"length 0", false, 1, 4, 0, 0, XM_LOOP_NONE, 0, 0},
        {"start at the end", false, 1, 20, 4, 0, XM_LOOP_NONE, 0, 0},
        {"past the end", false, 1, 16, 100, SAMPLE_LOOPED, XM_LOOP_FORWARD, 16, 4},
        {"one frame", false, 2, 19, 1, SAMPLE_LOOPED | SAMPLE_BIDIRECTIONAL, XM_LOOP_PINGPONG, 19,
         1},
        {"16-bit forward", true, 1, 8, 16, SAMPLE_16BIT | SAMPLE_LOOPED, XM_LOOP_FORWARD, 8, 16},
        {"16-bit odd bytes", true, 2, 9, 17, SAMPLE_16BIT | SAMPLE_LOOPED | SAMPLE_BIDIRECTIONAL,
         XM_LOOP_PINGPONG, 8, 16},
        {"16-bit none", true, 0, 8, 16, SAMPLE_16BIT, XM_LOOP_NONE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmSampleData s = wave(c.wide ? 20 : 20, c.wide);
        s.loopKind = c.kind;
        s.loopStartBytes = c.start;
        s.loopLengthBytes = c.length;
        Loaded loaded = loadXm(XmWriter().instrument(1, oneSample(s)));
        ASSERT_EQ(loaded.result, SND_OK);
        const Sample& got = loaded.song->samples[0];
        EXPECT_EQ(got.flags, c.flags);
        EXPECT_EQ(asXm(loaded).sampleInfo[0].loopKind, c.loopKind);
        EXPECT_EQ(got.loopStart, c.wantStart);
        EXPECT_EQ(got.loopLength, c.wantLength);
    }
}

TEST(XmSamples, HeaderFields) {
    XmSampleData s = wave(8);
    s.volume = 70;
    s.finetune = -128;
    s.relativeNote = -100;
    s.pan = 255;
    s.name = "kick drum 0123456789ABCDEF";
    XmSampleData t = wave(8);
    t.volume = 33;
    t.finetune = 127;
    t.relativeNote = 95;
    t.pan = 0;
    XmInstrumentData ins;
    ins.samples = {s, t};
    Loaded loaded = loadXm(XmWriter().instrument(1, ins));
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    EXPECT_EQ(song.samples[0].volume, 64);
    EXPECT_EQ(song.sampleInfo[0].finetune, -128);
    EXPECT_EQ(song.sampleInfo[0].relativeNote, -96);
    EXPECT_EQ(song.sampleInfo[0].pan, 255);
    EXPECT_STREQ(song.sampleInfo[0].name, "kick drum 0123456789AB");
    EXPECT_EQ(song.samples[1].volume, 33);
    EXPECT_EQ(song.sampleInfo[1].finetune, 127);
    EXPECT_EQ(song.sampleInfo[1].relativeNote, 95);
    EXPECT_EQ(song.sampleInfo[1].pan, 0);
    EXPECT_EQ(song.samples[1].period, 0);
    EXPECT_EQ(song.samples[1].finetuneBase, 0);
}

TEST(XmSamples, LengthsPastTheFileAreReadErrorsWithoutAllocating) {
    XmSampleData huge = wave(16);
    huge.lengthBytes = 0xFFFFFFF0;
    EXPECT_EQ(loadXm(XmWriter().instrument(1, oneSample(huge))).result, SND_ERR_READ);
    XmInstrumentData bigHeader = oneSample(wave(4));
    bigHeader.headerSize = 0x7FFFFFFF;
    EXPECT_EQ(loadXm(XmWriter().instrument(1, bigHeader)).result, SND_ERR_READ);
    EXPECT_EQ(loadXm(XmWriter().headerSize(0xFFFFFFFF)).result, SND_ERR_READ);
}

// A fixture with every part of the format: a cut anywhere is a short read (or, before the ID
// is whole, no XM at all).
XmWriter everyPart() {
    XmWriter xm(4);
    xm.orders({0, 1, 0}).headerSize(280);
    xm.pattern(0, 8).cell(0, 0, 0, {49, 1, 0x40, 0xC, 0x20}).cell(0, 7, 3, {.note = 97});
    xm.pattern(1, 2).patternHeaderLength(1, 11).unpacked(1).cell(1, 1, 1, {.note = 60});
    xm.pattern(2, 5); // stored empty
    XmInstrumentData a;
    a.samples = {wave(12), wave(5, true)};
    a.samples[1].raw = XmWriter::deltas16({1, 2, 3, 4, 5});
    a.samples[1].raw.push_back(9); // odd byte
    a.volume = {.points = {{0, 64}, {8, 0}}, .flags = 1};
    XmInstrumentData none;
    XmInstrumentData b = oneSample(wave(7));
    b.sampleHeaderSize = 44;
    xm.instrument(1, a).instrument(2, none).instrument(3, b);
    return xm;
}

// Even a file that holds only the start of the ID: cut short, where it ends, in a named part.
TEST(XmTruncation, EveryCutIsAShortReadThatSaysWhere) {
    const std::vector<uint8_t> whole = everyPart().bytes();
    ASSERT_EQ(loadXmBytes(whole).result, SND_OK);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> head(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        Loaded loaded = loadXmBytes(head);
        ASSERT_EQ(loaded.result, SND_ERR_READ) << "cut at " << cut;
        const LoadFailure& failure = loaded.song->loadFailure();
        ASSERT_NE(failure.part, LoadPart::None) << "cut at " << cut;
        ASSERT_EQ(failure.endByte, int64_t(cut));
    }
}

TEST(XmCopy, ACopyHoldsItsOwnRecords) {
    Loaded loaded = loadXm(everyPart());
    ASSERT_EQ(loaded.result, SND_OK);
    const XmSong& song = asXm(loaded);
    XmSong copy(song);
    EXPECT_EQ(copy.channelCount, song.channelCount);
    EXPECT_EQ(copy.sampleCount, 3);
    EXPECT_NE(copy.xmPatterns, song.xmPatterns);
    EXPECT_EQ(copy.cellAt(1, 1, 1).note, 60);
    EXPECT_EQ(copy.xmPatterns[2].cells, nullptr);
    EXPECT_EQ(copy.instruments[0].volumeEnvelope.pointCount, 2);
    EXPECT_EQ(copy.sampleFor(3, 1), 2);
    EXPECT_EQ(copy.samples[1].length, 10u);
    EXPECT_NE(copy.samples[1].data, song.samples[1].data);
    EXPECT_EQ(std::memcmp(copy.samples[1].data, song.samples[1].data, 10), 0);
    EXPECT_EQ(copy.sampleInfo[2].loopKind, song.sampleInfo[2].loopKind);
    EXPECT_EQ(copy.restartPosition, song.restartPosition);

    XmSong assigned("/nonexistent/gf1play/none.xm");
    assigned = song;
    XmSong& same = assigned; // a self-assignment the compiler can't see as one
    assigned = same;
    EXPECT_EQ(assigned.cellAt(0, 0, 0).note, 49);
    EXPECT_EQ(assigned.instruments[2].sampleCount, 1);
}

} // namespace
} // namespace gf1::test
