// The IT loader: header fields and their range checks, the order list, pattern unpacking with
// the channel masks and last-value memory, instruments of both layouts with their keyboards and
// envelopes, sample data of every storage, refused files and files cut short.
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace gf1::test {
namespace {

ItSampleData wave(size_t frames, bool sixteenBit = false) {
    ItSampleData s;
    s.sixteenBit = sixteenBit;
    for (size_t i = 0; i < frames; ++i)
        s.values.push_back(sixteenBit ? int(i * 2731 % 60000) - 30000 : int(i * 37 % 200) - 100);
    return s;
}

int frame(const Sample& s, size_t i) {
    if ((s.flags & SAMPLE_16BIT) == 0) return int8_t(s.data[i]);
    return int16_t(s.data[2 * i] | s.data[2 * i + 1] << 8);
}

std::vector<int> framesOf(const Sample& s) {
    std::vector<int> values;
    const size_t count = (s.flags & SAMPLE_16BIT) != 0 ? s.length / 2 : s.length;
    for (size_t i = 0; i < count; ++i)
        values.push_back(frame(s, i));
    return values;
}

constexpr int INSTRUMENT_MODE = 0x0D; // stereo, instruments, linear slides

TEST(ItHeader, SignatureMustMatch) {
    for (const char* signature : {"IMPm", "IMP ", "MPMI"}) {
        SCOPED_TRACE(signature);
        Loaded loaded = loadIt(ItWriter().signature(signature));
        EXPECT_EQ(loaded.result, SND_ERR_UNKNOWN_FORMAT);
        EXPECT_STREQ(loaded.song->loadFailure().refusal, "no IT signature \"IMPM\" at byte 0");
    }
    EXPECT_EQ(loadItBytes(XmWriter().bytes()).result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadItBytes({'I', 'M', 'P'}).result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadIt(ItWriter()).result, SND_OK);
    ItSong missing("/nonexistent/gf1play/none.it");
    EXPECT_EQ(missing.load(), SND_ERR_FILE_NOT_FOUND);
    ItSong folder("/");
    EXPECT_EQ(folder.load(), SND_ERR_READ);
    EXPECT_EQ(folder.loadFailure().systemError, EISDIR);
    Loaded empty = loadItBytes({});
    EXPECT_EQ(empty.result, SND_ERR_UNKNOWN_FORMAT);
}

TEST(ItHeader, FieldsAreRead) {
    ItWriter it;
    it.songName("A Song Name Of 26 Chars!!!").versions(0x0217, 0x0200).flags(0x3F).special(0x05);
    it.volumes(100, 80).tempo(4, 150).separation(64);
    it.channelPan(0, 0).channelPan(1, 64).channelPan(2, 100).channelPan(3, 32 | 0x80);
    it.channelVolume(0, 10).channelPan(4, 90).channelVolume(4, 65);
    it.cell(0, 0, 4, {.note = 60});
    Loaded loaded = loadIt(it);
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    EXPECT_STREQ(song.title(), "A Song Name Of 26 Chars!!!");
    EXPECT_TRUE(song.samplesMayBeReduced);
    EXPECT_EQ(song.header.trackerVersion, 0x0217);
    EXPECT_EQ(song.header.compatibleVersion, 0x0200);
    EXPECT_EQ(song.header.flags, 0x3F);
    EXPECT_EQ(song.header.special, 0x05);
    EXPECT_TRUE(song.header.stereo() && song.header.instrumentMode() &&
                song.header.linearSlides() && song.header.oldEffects() &&
                song.header.compatibleGxx());
    EXPECT_EQ(song.header.globalVolume, 100);
    EXPECT_EQ(song.globalVolume, 50);
    EXPECT_EQ(song.header.mixVolume, 80);
    EXPECT_EQ(song.initialSpeed, 4);
    EXPECT_EQ(song.initialTempo, 150);
    EXPECT_EQ(song.header.panSeparation, 64);
    EXPECT_EQ(song.effectSet, EFFECT_SET_IT);
    EXPECT_EQ(song.masterVolume, 255);
    EXPECT_EQ(song.channelCount, 5);
    EXPECT_EQ(song.patterns, nullptr);
    const uint8_t pans[] = {0, 64, 100, 32 | 0x80, 64}, cardPans[] = {0, 15, 8, 8, 15};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(song.header.channelPan[c], pans[c]) << c;
        EXPECT_EQ(song.pans[c], cardPans[c]) << c;
    }
    EXPECT_EQ(song.header.channelVolume[0], 10);
    EXPECT_EQ(song.header.channelVolume[4], 64);
    EXPECT_EQ(song.header.channelVolume[63], 64);
    EXPECT_FALSE(asIt(loadIt(ItWriter().flags(0))).header.instrumentMode());
}

TEST(ItHeader, OutOfRangeSettingsAreCutIntoRange) {
    struct Case {
        int global, mix, speed, tempo, separation;
        int wantGlobal, wantMix, wantSpeed, wantTempo, wantSeparation;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 6, 125, 0},
        {128, 128, 1, 31, 128, 128, 128, 1, 32, 128},
        {255, 200, 255, 255, 255, 128, 128, 255, 255, 128},
        {129, 129, 31, 32, 129, 128, 128, 31, 32, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global * 1000 + c.speed);
        Loaded loaded = loadIt(
            ItWriter().volumes(c.global, c.mix).tempo(c.speed, c.tempo).separation(c.separation));
        ASSERT_EQ(loaded.result, SND_OK);
        const ItSong& song = asIt(loaded);
        EXPECT_EQ(song.header.globalVolume, c.wantGlobal);
        EXPECT_EQ(song.header.mixVolume, c.wantMix);
        EXPECT_EQ(song.initialSpeed, c.wantSpeed);
        EXPECT_EQ(song.initialTempo, c.wantTempo);
        EXPECT_EQ(song.header.panSeparation, c.wantSeparation);
    }
}

TEST(ItOrders, TheListIsKeptAsWritten) {
    struct Case {
        std::vector<int> orders;
        int wantLength;
    } cases[] = {
        {{0, 254, 1, 255, 2, 255}, 3},
        {{0, 1, 2}, 3}, // no end mark: the whole list
        {{255, 0}, 1},  // nothing before the end
        {{}, 1},
        {{254, 254, 255}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders.size());
        Loaded loaded = loadIt(ItWriter().orders(c.orders));
        ASSERT_EQ(loaded.result, SND_OK);
        const ItSong& song = asIt(loaded);
        EXPECT_EQ(song.orderCount, int(c.orders.size()));
        EXPECT_EQ(song.songLength, c.wantLength);
        for (size_t i = 0; i < IT_MAX_ORDERS; ++i)
            EXPECT_EQ(song.orderTable[i], i < c.orders.size() ? c.orders[i] : IT_ORDER_END) << i;
        EXPECT_EQ(std::memcmp(song.orders, song.orderTable, sizeof song.orders), 0);
    }
    // More entries than 256: the first 256 are kept, and the tables are found after all of them.
    std::vector<int> long_(300, 1);
    long_[255] = 2;
    ItWriter it;
    it.orders(long_).pattern(1, 8).cell(1, 7, 2, {.note = 5});
    Loaded loaded = loadIt(it);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(asIt(loaded).orderCount, 256);
    EXPECT_EQ(asIt(loaded).orderTable[255], 2);
    EXPECT_EQ(asIt(loaded).songLength, 256);
    EXPECT_EQ(asIt(loaded).cellAt(1, 7, 2).note, 6);
}

TEST(ItPatterns, CellFieldsAreDecoded) {
    struct Case {
        ItCellData written;
        ItCell expected;
    } cases[] = {
        {{.note = 0}, {1, 0, 0, 0, 0, 0}},
        {{.note = 60, .instrument = 3}, {61, 3, 0, 0, 0, 0}},
        {{.note = 119}, {120, 0, 0, 0, 0, 0}},
        {{.note = 120}, {IT_NOTE_FADE, 0, 0, 0, 0, 0}},
        {{.note = 253}, {IT_NOTE_FADE, 0, 0, 0, 0, 0}},
        {{.note = 254}, {IT_NOTE_CUT, 0, 0, 0, 0, 0}},
        {{.note = 255}, {IT_NOTE_OFF, 0, 0, 0, 0, 0}},
        {{.instrument = 255}, {0, 255, 0, 0, 0, 0}},
        {{.volume = 0}, {0, 0, IT_VOLUME_SET, 0, 0, 0}},
        {{.volume = 64}, {0, 0, IT_VOLUME_SET, 64, 0, 0}},
        {{.volume = 65}, {0, 0, IT_VOLUME_FINE_UP, 0, 0, 0}},
        {{.volume = 74}, {0, 0, IT_VOLUME_FINE_UP, 9, 0, 0}},
        {{.volume = 75}, {0, 0, IT_VOLUME_FINE_DOWN, 0, 0, 0}},
        {{.volume = 85}, {0, 0, IT_VOLUME_SLIDE_UP, 0, 0, 0}},
        {{.volume = 104}, {0, 0, IT_VOLUME_SLIDE_DOWN, 9, 0, 0}},
        {{.volume = 105}, {0, 0, IT_VOLUME_PITCH_DOWN, 0, 0, 0}},
        {{.volume = 124}, {0, 0, IT_VOLUME_PITCH_UP, 9, 0, 0}},
        {{.volume = 125}, {0, 0, 0, 0, 0, 0}},
        {{.volume = 127}, {0, 0, 0, 0, 0, 0}},
        {{.volume = 128}, {0, 0, IT_VOLUME_PAN, 0, 0, 0}},
        {{.volume = 192}, {0, 0, IT_VOLUME_PAN, 64, 0, 0}},
        {{.volume = 193}, {0, 0, IT_VOLUME_PORTAMENTO, 0, 0, 0}},
        {{.volume = 203}, {0, 0, IT_VOLUME_VIBRATO, 0, 0, 0}},
        {{.volume = 212}, {0, 0, IT_VOLUME_VIBRATO, 9, 0, 0}},
        {{.volume = 213}, {0, 0, 0, 0, 0, 0}},
        {{.command = 1, .param = 3}, {0, 0, 0, 0, 1, 3}},
        {{.command = 26, .param = 0x80}, {0, 0, 0, 0, 26, 0x80}},
        {{.command = 27, .param = 9}, {0, 0, 0, 0, 0, 0}},
        {{.command = 0, .param = 9}, {0, 0, 0, 0, 0, 0}},
    };
    // One case per row, on channels that change so the mask memory is used both ways.
    ItWriter it;
    it.pattern(0, 64).pattern(1, 64).withoutMemory(1);
    int row = 0;
    for (const Case& c : cases) {
        it.cell(0, row, row % 3, c.written).cell(1, row, row % 3, c.written);
        ++row;
    }
    Loaded loaded = loadIt(it);
    ASSERT_EQ(loaded.result, SND_OK);
    for (int p = 0; p < 2; ++p) {
        row = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(p * 100 + row);
            const ItCell& got = asIt(loaded).cellAt(p, row, row % 3);
            EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0)
                << int(got.note) << " " << int(got.volumeEffect) << " " << int(got.volumeParam);
            ++row;
        }
    }
}

TEST(ItPatterns, LastValuesAndMasksAreKeptPerChannel) {
    // Hand-packed: channel 1 gives note, instrument, volume and command with a mask of 0x0F;
    // channel 2 a note alone; then channel 1 repeats its mask (no mask byte) with new values,
    // and a row with mask 0xF0 takes channel 1's last values while channel 2's are its own.
    const std::vector<uint8_t> packed = {
        0x81, 0x0F, 48,   2,    30, 4,    0x11, // row 0, channel 0
        0x82, 0x01, 12,   0,                    // channel 1; end of row 0
        0x01, 50,   3,    40,   5,  0x22, 0,    // row 1: channel 0, same mask
        0x81, 0xF0, 0x82, 0x10, 0,              // row 2: channel 0 all last values, channel 1 note
        0x83, 0x70, 0,                          // row 3: channel 2 repeats values it never had
    };
    Loaded loaded = loadIt(ItWriter().pattern(0, 4).packedData(0, packed));
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    const ItCell want[][3] = {
        {{49, 2, IT_VOLUME_SET, 30, 4, 0x11}, {13, 0, 0, 0, 0, 0}, {}},
        {{51, 3, IT_VOLUME_SET, 40, 5, 0x22}, {}, {}},
        {{51, 3, IT_VOLUME_SET, 40, 5, 0x22}, {13, 0, 0, 0, 0, 0}, {}},
        {{}, {}, {}},
    };
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(row * 10 + c);
            EXPECT_EQ(std::memcmp(&song.cellAt(0, row, c), &want[row][c], sizeof(ItCell)), 0);
        }
    EXPECT_EQ(song.channelCount, 2);
    EXPECT_EQ(song.itPatterns[0].channels, 2);
}

TEST(ItPatterns, RowsWidthsAndEmptyPatterns) {
    ItWriter it;
    it.orders({0, 1, 2, 3, 9, 255});
    it.pattern(0, 1).cell(0, 0, 63, {.note = 1});
    it.pattern(1, 1024).cell(1, 1023, 0, {.command = 20, .param = 0x40});
    it.pattern(2, 32);  // no cells: stored, but empty
    it.emptyPattern(3); // pointer 0
    Loaded loaded = loadIt(it);
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    EXPECT_EQ(song.channelCount, 64);
    EXPECT_EQ(song.rowsOf(0), 1);
    EXPECT_EQ(song.cellAt(0, 0, 63).note, 2);
    EXPECT_EQ(song.rowsOf(1), 1024);
    EXPECT_EQ(song.itPatterns[1].channels, 1);
    EXPECT_EQ(song.cellAt(1, 1023, 0).command, 20);
    EXPECT_EQ(song.cellAt(1, 1023, 63).command, 0); // past the pattern's own width
    EXPECT_EQ(song.rowsOf(2), 32);
    EXPECT_EQ(song.itPatterns[2].cells, nullptr);
    EXPECT_EQ(song.rowsOf(3), 64);
    EXPECT_EQ(song.rowsOf(9), 64); // past the patterns
    EXPECT_EQ(song.cellAt(9, 0, 0).note, 0);
    EXPECT_EQ(song.cellAt(0, 1, 63).note, 0); // past the last row
}

TEST(ItPatterns, BrokenPackingIsRefused) {
    struct Case {
        const char* what;
        int rows;
        std::vector<uint8_t> packed;
        SoundError result;
    } cases[] = {
        {"rows all there", 2, {0x81, 0x01, 10, 0, 0}, SND_OK},
        {"bytes after the last row", 1, {0, 0x81, 0x01}, SND_OK},
        {"a row missing", 2, {0x81, 0x01, 10, 0}, SND_ERR_UNKNOWN_FORMAT},
        {"a cell cut", 1, {0x81, 0x09, 10}, SND_ERR_UNKNOWN_FORMAT},
        {"a mask cut", 1, {0x81}, SND_ERR_UNKNOWN_FORMAT},
        {"no rows", 0, {}, SND_ERR_UNKNOWN_FORMAT},
        {"1025 rows", 1025, std::vector<uint8_t>(1025, 0), SND_ERR_UNKNOWN_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadIt(ItWriter().pattern(0, c.rows).packedData(0, c.packed)).result, c.result);
    }
}

ItInstrumentData richInstrument() {
    ItInstrumentData ins;
    ins.name = "lead 0123456789abcdefghijklmn"; // longer than the field
    ins.fileName = "LEAD.ITI";
    ins.newNoteAction = IT_NNA_FADE;
    ins.duplicateCheckType = IT_DUPLICATE_SAMPLE;
    ins.duplicateCheckAction = IT_DUPLICATE_NOTE_OFF;
    ins.fadeout = 256;
    ins.pitchPanSeparation = -20;
    ins.pitchPanCentre = 48;
    ins.globalVolume = 100;
    ins.defaultPan = 20;
    ins.randomVolume = 25;
    ins.randomPan = 10;
    ins.filterCutoff = 126;
    ins.filterResonance = 127;
    ins.keyboardSet = true;
    for (int key = 0; key < 120; ++key)
        ins.keyboard[size_t(key)] = {std::min(key + 12, 119), key < 60 ? 1 : 2};
    ins.keyboard[5] = {200, 9}; // a note out of range, a sample past the count
    ins.volume = {.nodes = {{0, 64}, {10, 32}, {20, 48}, {40, 0}},
                  .flags = 7,
                  .loopStart = 1,
                  .loopEnd = 2,
                  .sustainStart = 0,
                  .sustainEnd = 1};
    ins.pan = {
        .nodes = {{0, uint8_t(-32)}, {5, 32}}, .flags = 0x0D, .sustainStart = 1, .sustainEnd = 1};
    ins.pitch = {.nodes = {{0, 0}, {100, 16}}, .flags = 0x81};
    return ins;
}

TEST(ItInstruments, NewLayoutFields) {
    ItWriter it;
    it.flags(INSTRUMENT_MODE).sample(1, wave(8)).sample(2, wave(8));
    it.instrument(1, richInstrument()).instrument(2, ItInstrumentData{});
    Loaded loaded = loadIt(it);
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    ASSERT_EQ(song.instrumentCount, 2);
    const ItInstrument& ins = *song.instrument(1);
    EXPECT_STREQ(ins.name, "lead 0123456789abcdefghijk");
    EXPECT_STREQ(ins.fileName, "LEAD.ITI");
    EXPECT_FALSE(ins.oldLayout);
    EXPECT_EQ(ins.newNoteAction, IT_NNA_FADE);
    EXPECT_EQ(ins.duplicateCheckType, IT_DUPLICATE_SAMPLE);
    EXPECT_EQ(ins.duplicateCheckAction, IT_DUPLICATE_NOTE_OFF);
    EXPECT_EQ(ins.fadeout, 256);
    EXPECT_EQ(ins.pitchPanSeparation, -20);
    EXPECT_EQ(ins.pitchPanCentre, 49);
    EXPECT_EQ(ins.globalVolume, 100);
    EXPECT_EQ(ins.defaultPan, 20);
    EXPECT_TRUE(ins.panEnabled);                  // bit 7 clear
    EXPECT_FALSE(song.instrument(2)->panEnabled); // bit 7 set: don't use
    EXPECT_EQ(ins.randomVolume, 25);
    EXPECT_EQ(ins.randomPan, 10);
    EXPECT_EQ(ins.filterCutoff, 126);
    EXPECT_EQ(ins.filterResonance, 127);
    EXPECT_EQ(ins.keyboard[0].note, 13);
    EXPECT_EQ(ins.keyboard[0].sample, 1);
    EXPECT_EQ(ins.keyboard[119].note, 120);
    EXPECT_EQ(ins.keyboard[119].sample, 2);
    EXPECT_EQ(ins.keyboard[5].note, 6);   // the key itself
    EXPECT_EQ(ins.keyboard[5].sample, 0); // none
    const ItEnvelope& v = ins.volumeEnvelope;
    EXPECT_EQ(v.nodeCount, 4);
    EXPECT_EQ(v.flags, IT_ENVELOPE_ON | IT_ENVELOPE_LOOP | IT_ENVELOPE_SUSTAIN);
    EXPECT_EQ(v.nodes[1].tick, 10);
    EXPECT_EQ(v.nodes[1].value, 32);
    EXPECT_EQ(v.loopStart, 1);
    EXPECT_EQ(v.loopEnd, 2);
    EXPECT_EQ(v.sustainEnd, 1);
    EXPECT_EQ(ins.panEnvelope.flags, IT_ENVELOPE_ON | IT_ENVELOPE_SUSTAIN | IT_ENVELOPE_CARRY);
    EXPECT_EQ(ins.panEnvelope.nodes[0].value, -32);
    EXPECT_EQ(ins.pitchEnvelope.flags, IT_ENVELOPE_ON | IT_ENVELOPE_FILTER);
    EXPECT_EQ(ins.pitchEnvelope.nodes[1].tick, 100);
    EXPECT_EQ(song.instrument(2)->newNoteAction, IT_NNA_CUT);
    EXPECT_EQ(song.instrument(3), nullptr);
    EXPECT_EQ(song.instrument(0), nullptr);
}

TEST(ItInstruments, NoRecordIsAnInstrumentThatPlaysNothing) {
    ItWriter it;
    it.flags(INSTRUMENT_MODE).sample(1, wave(4));
    it.instrument(1, richInstrument()).instrument(2, richInstrument()).pointer(0, 1, 0);
    Loaded loaded = loadIt(it);
    ASSERT_EQ(loaded.result, SND_OK);
    const ItInstrument& none = *asIt(loaded).instrument(2);
    for (int key = 0; key < IT_NOTES; ++key) {
        EXPECT_EQ(none.keyboard[key].note, key + 1);
        EXPECT_EQ(none.keyboard[key].sample, 0);
    }
    EXPECT_EQ(none.volumeEnvelope.flags, 0);
    EXPECT_EQ(none.globalVolume, 128);
    EXPECT_EQ(none.pitchPanCentre, 61);
}

TEST(ItInstruments, OutOfRangeFieldsAreCutIntoRange) {
    ItInstrumentData ins;
    ins.newNoteAction = 4;
    ins.duplicateCheckType = 4;
    ins.duplicateCheckAction = 3;
    ins.fadeout = 2000;
    ins.pitchPanSeparation = 100;
    ins.pitchPanCentre = 130;
    ins.globalVolume = 200;
    ins.defaultPan = 70; // bit 7 clear: used
    ins.randomVolume = 150;
    ins.randomPan = 100;
    Loaded loaded = loadIt(ItWriter().flags(INSTRUMENT_MODE).instrument(1, ins));
    ASSERT_EQ(loaded.result, SND_OK);
    const ItInstrument& got = *asIt(loaded).instrument(1);
    EXPECT_EQ(got.newNoteAction, IT_NNA_CUT);
    EXPECT_EQ(got.duplicateCheckType, IT_DUPLICATE_OFF);
    EXPECT_EQ(got.duplicateCheckAction, IT_DUPLICATE_CUT);
    EXPECT_EQ(got.fadeout, 1024);
    EXPECT_EQ(got.pitchPanSeparation, 32);
    EXPECT_EQ(got.pitchPanCentre, 120);
    EXPECT_EQ(got.globalVolume, 128);
    EXPECT_EQ(got.defaultPan, 64);
    EXPECT_TRUE(got.panEnabled);
    EXPECT_EQ(got.randomVolume, 100);
    EXPECT_EQ(got.randomPan, 64);
    EXPECT_EQ(got.keyboard[7].sample, 0); // sample 1 of none
}

TEST(ItInstruments, EnvelopeMarksAreChecked) {
    struct Case {
        const char* what;
        ItEnvelopeData written;
        int count, flags;
    } cases[] = {
        {"loop end past the nodes", {.nodes = {{0, 1}, {4, 2}}, .flags = 3, .loopEnd = 2}, 2, 1},
        {"loop backwards", {.nodes = {{0, 1}, {4, 2}}, .flags = 3, .loopStart = 1}, 2, 1},
        {"one-node loop",
         {.nodes = {{0, 1}, {4, 2}}, .flags = 3, .loopStart = 1, .loopEnd = 1},
         2,
         3},
        {"sustain past the nodes",
         {.nodes = {{0, 1}}, .flags = 5, .sustainStart = 0, .sustainEnd = 1},
         1,
         1},
        {"no nodes", {.nodes = {}, .flags = 7}, 0, 0},
        {"ticks that don't rise", {.nodes = {{0, 1}, {4, 2}, {4, 3}, {9, 1}}, .flags = 1}, 2, 1},
        {"count above 25", {.nodes = {{0, 1}, {1, 2}}, .flags = 1, .count = 200}, 2, 1},
        {"unknown bits", {.nodes = {{0, 1}}, .flags = 0x71}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItInstrumentData ins;
        ins.volume = c.written;
        Loaded loaded = loadIt(ItWriter().flags(INSTRUMENT_MODE).instrument(1, ins));
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(asIt(loaded).instruments[0].volumeEnvelope.nodeCount, c.count);
        EXPECT_EQ(asIt(loaded).instruments[0].volumeEnvelope.flags, c.flags);
    }
    // Values outside their ranges, and the filter bit on an envelope that isn't the pitch one.
    ItInstrumentData ins;
    ins.volume = {.nodes = {{0, 100}, {2, uint8_t(-5)}}, .flags = 0x81};
    ins.pan = {.nodes = {{0, 40}, {2, uint8_t(-40)}}, .flags = 1};
    Loaded loaded = loadIt(ItWriter().flags(INSTRUMENT_MODE).instrument(1, ins));
    ASSERT_EQ(loaded.result, SND_OK);
    const ItInstrument& got = asIt(loaded).instruments[0];
    EXPECT_EQ(got.volumeEnvelope.nodes[0].value, 64);
    EXPECT_EQ(got.volumeEnvelope.nodes[1].value, 0);
    EXPECT_EQ(got.volumeEnvelope.flags, IT_ENVELOPE_ON);
    EXPECT_EQ(got.panEnvelope.nodes[0].value, 32);
    EXPECT_EQ(got.panEnvelope.nodes[1].value, -32);
}

TEST(ItInstruments, OldLayoutMapsIntoTheSameRecord) {
    ItInstrumentData ins;
    ins.name = "old one";
    ins.newNoteAction = IT_NNA_OFF;
    ins.duplicateCheckType = 1; // the old layout's duplicate note check: on
    ins.fadeout = 40;           // against 512
    ins.keyboardSample = 1;
    ins.volume = {.nodes = {{0, 64}, {8, 30}, {16, 70}},
                  .flags = 7,
                  .loopStart = 0,
                  .loopEnd = 1,
                  .sustainStart = 2,
                  .sustainEnd = 2};
    ins.pan = {.nodes = {{0, 3}}, .flags = 1}; // the old layout has no pan envelope
    ItInstrumentData second;
    second.fadeout = 64;
    Loaded loaded = loadIt(ItWriter()
                               .versions(0x0106, 0x0100)
                               .flags(INSTRUMENT_MODE)
                               .sample(1, wave(4))
                               .instrument(1, ins)
                               .instrument(2, second));
    ASSERT_EQ(loaded.result, SND_OK);
    const ItInstrument& got = asIt(loaded).instruments[0];
    EXPECT_TRUE(got.oldLayout);
    EXPECT_STREQ(got.name, "old one");
    EXPECT_EQ(got.newNoteAction, IT_NNA_OFF);
    EXPECT_EQ(got.duplicateCheckType, IT_DUPLICATE_NOTE);
    EXPECT_EQ(got.duplicateCheckAction, IT_DUPLICATE_CUT);
    EXPECT_EQ(got.fadeout, 80);
    EXPECT_EQ(got.globalVolume, 128);
    EXPECT_FALSE(got.panEnabled);
    EXPECT_EQ(got.pitchPanSeparation, 0);
    EXPECT_EQ(got.pitchPanCentre, 61);
    EXPECT_EQ(got.keyboard[60].note, 61);
    EXPECT_EQ(got.keyboard[60].sample, 1);
    EXPECT_EQ(got.volumeEnvelope.nodeCount, 3);
    EXPECT_EQ(got.volumeEnvelope.nodes[2].tick, 16);
    EXPECT_EQ(got.volumeEnvelope.nodes[2].value, 64);
    EXPECT_EQ(got.volumeEnvelope.flags, IT_ENVELOPE_ON | IT_ENVELOPE_LOOP | IT_ENVELOPE_SUSTAIN);
    EXPECT_EQ(got.volumeEnvelope.sustainStart, 2);
    EXPECT_EQ(got.panEnvelope.flags, 0);
    EXPECT_EQ(got.pitchEnvelope.flags, 0);
    const ItInstrument& other = asIt(loaded).instruments[1];
    EXPECT_EQ(other.fadeout, 128);
    EXPECT_EQ(other.duplicateCheckType, IT_DUPLICATE_OFF);
    EXPECT_EQ(other.volumeEnvelope.nodeCount, 0);
}

TEST(ItSamples, PlainDataOfEveryStorage) {
    struct Case {
        const char* what;
        bool wide, stereo, unsignedData, compressed, doubleDelta;
    } cases[] = {
        {"8-bit", false, false, false, false, false},
        {"16-bit", true, false, false, false, false},
        {"8-bit unsigned", false, false, true, false, false},
        {"16-bit unsigned", true, false, true, false, false},
        {"8-bit stereo", false, true, false, false, false},
        {"16-bit stereo", true, true, false, false, false},
        {"8-bit IT2.14", false, false, false, true, false},
        {"16-bit IT2.14", true, false, false, true, false},
        {"8-bit IT2.15", false, false, false, true, true},
        {"16-bit IT2.15 stereo", true, true, false, true, true},
        {"8-bit IT2.14 stereo, two blocks", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t frames = std::string(c.what).ends_with("two blocks") ? 0x8000 + 300 : 300;
        ItSampleData s = wave(frames, c.wide);
        s.unsignedData = c.unsignedData;
        s.compressed = c.compressed;
        s.doubleDelta = c.doubleDelta;
        std::vector<int> want = s.values;
        if (c.stereo) {
            for (size_t i = 0; i < frames; ++i)
                s.right.push_back(c.wide ? 1000 - int(i * 7) : int(i % 50) - 25);
            for (size_t i = 0; i < frames; ++i)
                want[i] = (s.values[i] + s.right[i]) >> 1;
        }
        ItSampleData after = wave(5); // read from its own place after this one
        Loaded loaded = loadIt(ItWriter().sample(1, s).sample(2, after));
        ASSERT_EQ(loaded.result, SND_OK);
        const ItSong& song = asIt(loaded);
        const Sample& got = song.samples[0];
        EXPECT_EQ(got.length, frames * (c.wide ? 2 : 1));
        EXPECT_EQ(got.flags, c.wide ? SAMPLE_16BIT : 0);
        EXPECT_EQ(framesOf(got), want);
        EXPECT_EQ(framesOf(song.samples[1]), after.values);
        const ItSampleInfo& info = song.sampleInfo[0];
        EXPECT_EQ(info.stereo, c.stereo);
        EXPECT_EQ(info.compressed, c.compressed);
        EXPECT_EQ(info.doubleDelta, c.doubleDelta);
        EXPECT_EQ(info.unsignedSource, c.unsignedData);
    }
}

TEST(ItSamples, HeaderFields) {
    ItSampleData s = wave(16);
    s.name = "kick drum 0123456789ABCDEFGHIJ";
    s.fileName = "KICK.WAV";
    s.globalVolume = 70;
    s.volume = 80;
    s.defaultPan = 70;
    s.panEnabled = true;
    s.c5Speed = 12000000;
    s.vibratoSpeed = 65;
    s.vibratoDepth = 10;
    s.vibratoRate = 200;
    s.vibratoWave = 3;
    ItSampleData t = wave(16);
    t.c5Speed = 22050;
    t.vibratoWave = 4;
    t.defaultPan = 10;
    Loaded loaded = loadIt(ItWriter().sample(1, s).sample(2, t));
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    const ItSampleInfo& a = song.sampleInfo[0];
    EXPECT_STREQ(a.name, "kick drum 0123456789ABCDEF");
    EXPECT_STREQ(a.fileName, "KICK.WAV");
    EXPECT_EQ(a.globalVolume, 64);
    EXPECT_EQ(song.samples[0].volume, 64);
    EXPECT_EQ(a.defaultPan, 64);
    EXPECT_TRUE(a.panEnabled);
    EXPECT_EQ(song.samples[0].c4Speed, 9999999u);
    EXPECT_EQ(a.vibratoSpeed, 64);
    EXPECT_EQ(a.vibratoDepth, 10);
    EXPECT_EQ(a.vibratoRate, 64);
    EXPECT_EQ(a.vibratoWave, IT_WAVE_RANDOM);
    EXPECT_EQ(a.rawFlags, 0x01);
    EXPECT_EQ(a.convert, 0x01);
    EXPECT_EQ(song.samples[1].c4Speed, 22050u);
    EXPECT_EQ(song.sampleInfo[1].vibratoWave, IT_WAVE_SINE);
    EXPECT_FALSE(song.sampleInfo[1].panEnabled);
    EXPECT_EQ(song.sampleIndex(2), 1);
    EXPECT_EQ(song.sampleIndex(3), -1);
}

TEST(ItSamples, LoopsAndSustainLoops) {
    struct Case {
        const char* what;
        bool wide;
        int kind;
        int64_t begin, end;
        uint8_t loopKind;
        uint32_t wantStart, wantLength;
    } cases[] = {
        {"none", false, 0, 4, 12, IT_LOOP_NONE, 0, 0},
        {"forward", false, 1, 4, 12, IT_LOOP_FORWARD, 4, 8},
        {"ping-pong", false, 2, 4, 12, IT_LOOP_PINGPONG, 4, 8},
        {"empty", false, 1, 5, 5, IT_LOOP_NONE, 0, 0},
        {"backwards", false, 1, 6, 5, IT_LOOP_NONE, 0, 0},
        {"start at the end", false, 1, 20, 30, IT_LOOP_NONE, 0, 0},
        {"end past the data", false, 1, 16, 100, IT_LOOP_FORWARD, 16, 4},
        {"one frame", false, 2, 19, 20, IT_LOOP_PINGPONG, 19, 1},
        {"16-bit", true, 1, 4, 12, IT_LOOP_FORWARD, 8, 16},
        {"16-bit ping-pong past the end", true, 2, 10, 21, IT_LOOP_PINGPONG, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same numbers as a normal loop and as a sustain loop.
        ItSampleData normal = wave(20, c.wide);
        normal.loopKind = c.kind;
        normal.loopBegin = c.begin;
        normal.loopEnd = c.end;
        ItSampleData sustain = wave(20, c.wide);
        sustain.sustainKind = c.kind;
        sustain.sustainBegin = c.begin;
        sustain.sustainEnd = c.end;
        Loaded loaded = loadIt(ItWriter().sample(1, normal).sample(2, sustain));
        ASSERT_EQ(loaded.result, SND_OK);
        const ItSong& song = asIt(loaded);
        const Sample& a = song.samples[0];
        uint8_t flags = c.wide ? SAMPLE_16BIT : 0;
        if (c.loopKind != IT_LOOP_NONE) flags |= SAMPLE_LOOPED;
        if (c.loopKind == IT_LOOP_PINGPONG) flags |= SAMPLE_BIDIRECTIONAL;
        EXPECT_EQ(a.flags, flags);
        EXPECT_EQ(song.sampleInfo[0].loopKind, c.loopKind);
        EXPECT_EQ(a.loopStart, c.wantStart);
        EXPECT_EQ(a.loopLength, c.wantLength);
        EXPECT_EQ(song.sampleInfo[0].sustainKind, IT_LOOP_NONE);
        const Sample& b = song.samples[1];
        EXPECT_EQ(b.flags, c.wide ? SAMPLE_16BIT : 0); // a sustain loop alone: not the card's
        EXPECT_EQ(song.sampleInfo[1].sustainKind, c.loopKind);
        EXPECT_EQ(song.sampleInfo[1].sustainStart, c.wantStart);
        EXPECT_EQ(song.sampleInfo[1].sustainLength, c.wantLength);
        EXPECT_EQ(song.sampleInfo[1].loopKind, IT_LOOP_NONE);
    }
}

TEST(ItSamples, EmptySlotsHoldNoSample) {
    ItSampleData noFlag = wave(8);
    noFlag.flagsField = 0x10; // a loop but no data
    ItSampleData noLength = wave(0);
    noLength.flagsField = 0x01; // data flag with length 0
    noLength.name = "a message line";
    Loaded loaded = loadIt(ItWriter()
                               .sample(1, noFlag)
                               .sample(2, noLength)
                               .sample(3, wave(3))
                               .sample(4, wave(3))
                               .pointer(1, 3, 0));
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    ASSERT_EQ(song.sampleCount, 4);
    for (int k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(song.samples[k].length, 0u);
        EXPECT_EQ(song.samples[k].data, nullptr);
        EXPECT_EQ(song.samples[k].flags, 0);
    }
    EXPECT_STREQ(song.sampleInfo[1].name, "a message line");
    EXPECT_EQ(song.samples[2].length, 3u);
}

TEST(ItBlocks, HostileCountsPointersAndOverlapsAreRefused) {
    ItSampleData packed = wave(100);
    packed.compressed = true;
    ItSampleData shortBlock = wave(100);
    shortBlock.compressed = true;
    shortBlock.raw = {0x02, 0x00, 0x05, 0x00}; // 16 bits cannot hold 100 frames
    ItSampleData brokenBlock = wave(2);
    brokenBlock.compressed = true;
    brokenBlock.raw = {0x03, 0x00, 0xFF, 0x01, 0x00}; // width 0
    ItSampleData huge = wave(4, true);
    huge.lengthFrames = 0x80000000; // 4 GB of 16-bit frames
    huge.raw = {1, 2, 3, 4};
    ItInstrumentData unmarked;
    unmarked.raw.assign(554, 0);
    ItWriter twoPatterns;
    twoPatterns.pattern(0, 2).pattern(1, 2);
    const ItWriter::Layout patternsAt = twoPatterns.layout();
    struct Case {
        const char* what;
        ItWriter writer;
        SoundError result;
        const char* refusal;
    } cases[] = {
        {"65535 of each", ItWriter().countFields(65535, 65535, 65535), SND_ERR_READ, nullptr},
        {"65535 orders", ItWriter().orderCountField(65535), SND_ERR_READ, nullptr},
        {"instrument past the end", ItWriter().instrument(1, {}).pointer(0, 0, 0x7FFFFFF0),
         SND_ERR_READ, nullptr},
        {"sample header past the end", ItWriter().sample(1, wave(2)).pointer(1, 0, 0xFFFFFFFF),
         SND_ERR_READ, nullptr},
        {"pattern past the end", ItWriter().pattern(0, 2).pointer(2, 0, 0x10000000), SND_ERR_READ,
         nullptr},
        {"two headers at one place",
         ItWriter().sample(1, wave(2)).sample(2, wave(2)).pointer(1, 1, 0xC0 + 2 + 8),
         SND_ERR_UNKNOWN_FORMAT, "two blocks of the file overlap"},
        {"one pattern twice", ItWriter(twoPatterns).pointer(2, 1, uint32_t(patternsAt.patterns[0])),
         SND_ERR_UNKNOWN_FORMAT, "two blocks of the file overlap"},
        {"no IMPI mark", ItWriter().instrument(1, unmarked), SND_ERR_UNKNOWN_FORMAT,
         "an instrument record has no IMPI mark"},
        {"compressed block too short", ItWriter().sample(1, shortBlock), SND_ERR_UNKNOWN_FORMAT,
         "a compressed sample's block is too short for its frames"},
        {"compressed data broken", ItWriter().sample(1, brokenBlock), SND_ERR_UNKNOWN_FORMAT,
         "a compressed sample's data are broken"},
        {"4 GB sample", ItWriter().sample(1, huge), SND_ERR_UNKNOWN_FORMAT,
         "a sample holds more than 4 GB"},
        {"compressed sample fine", ItWriter().sample(1, packed), SND_OK, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = loadIt(c.writer);
        EXPECT_EQ(loaded.result, c.result);
        if (c.refusal != nullptr) {
            EXPECT_STREQ(loaded.song->loadFailure().refusal, c.refusal);
        }
    }
}

// A fixture with every part of the format: instruments, plain, 16-bit, stereo and compressed
// samples, patterns (one stored empty, one with pointer 0) and the editor's history block.
ItWriter everyPart() {
    ItWriter it;
    it.flags(INSTRUMENT_MODE).orders({0, 1, 254, 2, 255}).editHistory(2);
    it.cell(0, 0, 0, {.note = 60, .instrument = 1, .volume = 64, .command = 1, .param = 4});
    it.cell(0, 63, 3, {.note = 255});
    it.pattern(1, 32).emptyPattern(2);
    it.instrument(1, richInstrument()).instrument(2, {});
    ItSampleData packed = wave(70, true);
    packed.compressed = true;
    ItSampleData stereo = wave(9);
    stereo.right = wave(9).values;
    it.sample(1, wave(12)).sample(2, packed).sample(3, stereo);
    return it;
}

TEST(ItTruncation, EveryCutIsAShortReadInItsPart) {
    const ItWriter writer = everyPart();
    const std::vector<uint8_t> whole = writer.bytes();
    const ItWriter::Layout layout = writer.layout();
    ASSERT_EQ(loadItBytes(whole).result, SND_OK);
    // The part a cut at `size` lands in, by the order the loader reads them.
    auto partAt = [&](size_t size) -> std::pair<LoadPart, int> {
        if (size < ItWriter::headerBytes) return {LoadPart::Header, 0};
        if (size < ItWriter::headerBytes + 5) return {LoadPart::Orders, 0};
        if (size < layout.tablesEnd) return {LoadPart::Header, 0};
        for (size_t i = 0; i < layout.instruments.size(); ++i)
            if (size < layout.instruments[i] + 554) return {LoadPart::Instruments, int(i) + 1};
        for (size_t k = 0; k < layout.sampleHeaders.size(); ++k) {
            if (size < layout.sampleHeaders[k] + 80) return {LoadPart::SampleHeaders, int(k) + 1};
            const auto [at, bytes] = layout.sampleData[k];
            if (size < at + bytes) return {LoadPart::SampleData, int(k) + 1};
        }
        return {LoadPart::None, 0}; // the sample data come last, so never
    };
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> head(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        Loaded loaded = loadItBytes(head);
        if (cut < 4) {
            ASSERT_EQ(loaded.result, SND_ERR_UNKNOWN_FORMAT) << "cut at " << cut;
            continue;
        }
        ASSERT_EQ(loaded.result, SND_ERR_READ) << "cut at " << cut;
        const LoadFailure& failure = loaded.song->loadFailure();
        ASSERT_EQ(failure.endByte, int64_t(cut)) << "cut at " << cut;
        const auto [part, index] = partAt(cut);
        ASSERT_EQ(failure.part, part) << "cut at " << cut;
        ASSERT_EQ(failure.index, index) << "cut at " << cut;
    }
    // Patterns are read last: with no samples after them, a cut in one names it.
    ItWriter patterns;
    patterns.pattern(0, 2).pattern(1, 3).cell(1, 2, 0, {.note = 1});
    const std::vector<uint8_t> bytes = patterns.bytes();
    const ItWriter::Layout at = patterns.layout();
    for (size_t cut :
         {at.patterns[0] + 3, at.patterns[1] - 1, at.patterns[1] + 8, bytes.size() - 1}) {
        std::vector<uint8_t> head(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        Loaded loaded = loadItBytes(head);
        EXPECT_EQ(loaded.result, SND_ERR_READ) << cut;
        EXPECT_EQ(loaded.song->loadFailure().part, LoadPart::Patterns) << cut;
        EXPECT_EQ(loaded.song->loadFailure().index, cut < at.patterns[1] ? 0 : 1) << cut;
    }
}

TEST(ItCopy, ACopyHoldsItsOwnRecords) {
    Loaded loaded = loadIt(everyPart());
    ASSERT_EQ(loaded.result, SND_OK);
    const ItSong& song = asIt(loaded);
    ItSong copy(song);
    EXPECT_EQ(copy.channelCount, 4);
    EXPECT_EQ(copy.sampleCount, 3);
    EXPECT_EQ(copy.orderCount, 5);
    EXPECT_EQ(copy.songLength, 4);
    EXPECT_NE(copy.itPatterns, song.itPatterns);
    EXPECT_EQ(copy.cellAt(0, 63, 3).note, IT_NOTE_OFF);
    EXPECT_EQ(copy.cellAt(0, 0, 0).command, 1);
    EXPECT_EQ(copy.itPatterns[1].cells, nullptr);
    EXPECT_EQ(copy.rowsOf(1), 32);
    EXPECT_EQ(copy.instrument(1)->volumeEnvelope.nodeCount, 4);
    EXPECT_EQ(copy.samples[1].length, 140u);
    EXPECT_NE(copy.samples[1].data, song.samples[1].data);
    EXPECT_EQ(std::memcmp(copy.samples[1].data, song.samples[1].data, 140), 0);
    EXPECT_TRUE(copy.sampleInfo[1].compressed);
    EXPECT_EQ(copy.header.flags, song.header.flags);

    ItSong assigned("/nonexistent/gf1play/none.it");
    assigned = song;
    ItSong& same = assigned; // a self-assignment the compiler can't see as one
    assigned = same;
    EXPECT_EQ(assigned.cellAt(0, 0, 0).note, 61);
    EXPECT_TRUE(assigned.sampleInfo[2].stereo);
}

} // namespace
} // namespace gf1::test
