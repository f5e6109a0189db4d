// IT's song flow, commands, volume column, notes and envelopes tick by tick, on songs built in
// code; what the card gets is read from the voice table.
#include "sequencer/it/ItPlayback.h"
#include "SequencerHarness.h"
#include "song/ItSong.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gf1::test {
namespace {

using Ticks = std::vector<int>;
constexpr int C5 = 60; // the file's note byte; the model's C-5 is 61
constexpr int NOTE_OFF = 255, NOTE_CUT = 254, NOTE_FADE = 250;

constexpr int command(char letter) {
    return letter - 'A' + 1;
}

ItSampleData loopedTone(int frames = 256) {
    ItSampleData s;
    s.values.assign(size_t(frames), 20);
    s.loopKind = 1;
    s.loopBegin = 0;
    s.loopEnd = frames;
    return s;
}

// One channel in the middle, sample mode, linear slides, one looped sample at 8363 Hz.
ItWriter samples(int flags = 0x09) {
    ItWriter writer;
    writer.flags(flags).sample(1, loopedTone());
    return writer;
}

// The same with instrument mode and instrument 1 playing sample 1.
ItWriter instruments(const ItInstrumentData& instrument = {}, int flags = 0x0D) {
    ItWriter writer;
    writer.flags(flags).sample(1, loopedTone()).instrument(1, instrument);
    return writer;
}

ItCellData note(int n, int instrument = 1, int volume = -1) {
    return {n, instrument, volume, -1, 0};
}
ItCellData effect(char letter, int param, int volume = -1) {
    return {-1, -1, volume, command(letter), param};
}
ItCellData noteWith(int n, char letter, int param, int volume = -1) {
    return {n, 1, volume, command(letter), param};
}

// Bound to the Player before its first tick, which reads row 0.
struct ItPlaying : Playing {
    explicit ItPlaying(const ItWriter& writer) : Playing(loadIt(writer)) {}
};

it::Host& host(int h = 0) {
    return it::state.hosts[h];
}
const VoiceOutput& voice(int v = 0) {
    return player.voices.voices[v];
}
int hostVolume() {
    return host().volume;
}
int hostPitch() {
    return host().pitch;
}
int outVolume() {
    return voice().volume;
}
int outPitch() {
    return voice().pitch;
}
int outPan() {
    return voice().pan;
}
int trigger() {
    return voice().trigger;
}
int activeNotes() {
    int n = 0;
    for (const it::Note& note : it::state.notes)
        n += note.active ? 1 : 0;
    return n;
}

Ticks record(Playing& song, int ticks, int (*probe)()) {
    return song.record(ticks, [probe] { return probe(); });
}

// C-5 at the sample's C-5 speed, with every octave doubling it; linear slides keep Hz, Amiga
// slides an ST3 period of 14317056 / Hz.
TEST(ItPitch, NotesFromTheC5Speed) {
    struct Case {
        int flags, note;
        int32_t pitch;
        int hertz;
    } cases[] = {
        {0x09, C5, 8363, 8363},       {0x09, C5 + 12, 16726, 16726}, {0x09, C5 - 12, 4181, 4181},
        {0x09, C5 + 7, 12530, 12530}, {0x01, C5, 1712, 8363},        {0x01, C5 + 12, 856, 16726},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ItWriter writer = samples(c.flags);
        writer.cell(0, 0, 0, note(c.note));
        ItPlaying song(writer);
        song.tick();
        EXPECT_EQ(hostPitch(), c.pitch);
        EXPECT_EQ(outPitch(), c.hertz);
        EXPECT_EQ(trigger(), 1);
        EXPECT_EQ(voice().flags & VOICE_PITCH_IN_HERTZ, VOICE_PITCH_IN_HERTZ);
    }
}

// The first row is read on the first tick; a row lasts `speed` ticks; A sets the speed, A00 is
// ignored; T sets the tempo, T0x and T1x slide it on the later ticks.
TEST(ItFlow, SpeedAndTempo) {
    ItWriter writer = samples();
    writer.tempo(4, 125).pattern(0, 4);
    writer.cell(0, 1, 0, effect('A', 2)).cell(0, 2, 0, effect('A', 0));
    writer.cell(0, 3, 0, effect('T', 0x13));
    ItPlaying song(writer);
    std::vector<uint32_t> rowTicks;
    for (int t = 1; t <= 12; ++t) {
        const uint32_t before = player.lastRead.count;
        song.tick();
        if (player.lastRead.count != before) rowTicks.push_back(uint32_t(t));
    }
    EXPECT_EQ(rowTicks, (std::vector<uint32_t>{1, 5, 7, 9, 11}));
    EXPECT_EQ(player.tempo, 125 + 3); // row 3's T13: +3 on its one later tick so far
    EXPECT_EQ(player.tempoChanged, 1);
}

// Orders: 254 is skipped, 255 ends the list and the song goes on at its start; each pattern
// has its own row count; B and C jump (C's row in hex), a break past the rows goes to row 0.
TEST(ItFlow, OrdersJumpsAndBreaks) {
    ItWriter writer = samples();
    writer.tempo(1, 125).orders({0, 254, 1, 2, 255, 0});
    writer.pattern(0, 2).pattern(1, 3).pattern(2, 40);
    writer.cell(1, 1, 0, effect('C', 0x10)); // row 16 of pattern 2
    writer.cell(2, 17, 0, effect('B', 0));
    ItPlaying song(writer);
    auto rows = song.readRows(9);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{
                        {0, 0}, {0, 1}, {2, 0}, {2, 1}, {3, 16}, {3, 17}, {0, 0}, {0, 1}, {2, 0}}));
}

// SBx loops per channel; SEx repeats a row x more times; S6x lengthens a row by x ticks.
TEST(ItFlow, LoopsAndDelays) {
    ItWriter loop = samples();
    loop.tempo(1, 125).pattern(0, 4);
    loop.cell(0, 1, 0, effect('S', 0xB0)).cell(0, 2, 0, effect('S', 0xB2));
    ItPlaying looping(loop);
    std::vector<int> rows;
    for (auto [position, row] : looping.readRows(8))
        rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 1, 2, 1, 2, 3}));

    ItWriter delays = samples();
    delays.tempo(3, 125).pattern(0, 3);
    delays.cell(0, 0, 0, effect('S', 0xE2)).cell(0, 1, 0, effect('S', 0x62));
    ItPlaying delayed(delays);
    std::vector<uint32_t> rowTicks;
    for (int t = 1; t <= 16; ++t) {
        const uint32_t before = player.lastRead.count;
        delayed.tick();
        if (player.lastRead.count != before) rowTicks.push_back(uint32_t(t));
    }
    // Row 0 three times 3 ticks, row 1 3 + 2 ticks, row 2 from tick 15.
    EXPECT_EQ(rowTicks, (std::vector<uint32_t>{1, 10, 15}));
}

// D: Dx0 up and D0x down on the later ticks, DxF and DFx at once, D0F and DF0 at once and on
// every later tick; D00 takes the last D, K or L; a volume that can't go further stays.
TEST(ItVolume, SlidesTickByTick) {
    struct Case {
        int param;
        Ticks volumes;
    } cases[] = {
        {0x04, {32, 28, 24, 20, 16, 12}}, {0x40, {32, 36, 40, 44, 48, 52}},
        {0x0F, {17, 2, 0, 0, 0, 0}},      {0xF0, {47, 62, 64, 64, 64, 64}},
        {0x3F, {35, 35, 35, 35, 35, 35}}, {0xF3, {29, 29, 29, 29, 29, 29}},
        {0x24, {32, 32, 32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        ItWriter writer = samples();
        writer.cell(0, 0, 0, noteWith(C5, 'D', c.param, 32));
        ItPlaying song(writer);
        EXPECT_EQ(record(song, 6, hostVolume), c.volumes);
    }
    ItWriter memory = samples();
    memory.cell(0, 0, 0, noteWith(C5, 'D', 0x02, 40)).cell(0, 1, 0, effect('K', 0));
    ItPlaying remembered(memory);
    remembered.tick(6);
    EXPECT_EQ(record(remembered, 3, hostVolume), (Ticks{30, 28, 26}));
}

// M and N set and slide the channel volume, V and W the global volume; both scale what the
// voice gets: 64 x 32/64 on the card, then a quarter of that.
TEST(ItVolume, ChannelAndGlobalVolumes) {
    ItWriter writer = samples();
    writer.cell(0, 0, 0, noteWith(C5, 'M', 0x20)).cell(0, 1, 0, effect('V', 0x20));
    writer.cell(0, 2, 0, effect('N', 0x04)).cell(0, 3, 0, effect('W', 0x10));
    ItPlaying song(writer);
    song.tick();
    EXPECT_EQ(outVolume(), 32);
    song.tick(6);
    EXPECT_EQ(outVolume(), 8);
    song.tick(11);
    EXPECT_EQ(host().channelVolume, 32 - 4 * 5);
    song.tick(6);
    EXPECT_EQ(it::state.globalVolume, 0x20 + 5);
}

// E and F slide by 4 units of 1/768 octave a tick (Amiga: 4 period steps); EFx / FFx by 4x at
// once, EEx / FEx by x at once; E and F share a memory.
TEST(ItPitch, SlidesInBothModes) {
    auto linearAfter = [](double units) { return 8363.0 * std::exp2(units / 768.0); };
    struct Case {
        int flags;
        char letter;
        int param;
        double expected; // Hz after the row's six ticks
    } cases[] = {
        {0x09, 'E', 0x02, linearAfter(-8 * 5)},      {0x09, 'F', 0x02, linearAfter(8 * 5)},
        {0x09, 'E', 0xF3, linearAfter(-12)},         {0x09, 'F', 0xE3, linearAfter(3)},
        {0x01, 'E', 0x02, 14317056.0 / (1712 + 40)}, {0x01, 'F', 0xF3, 14317056.0 / (1712 - 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + std::to_string(c.param));
        ItWriter writer = samples(c.flags);
        writer.cell(0, 0, 0, noteWith(C5, c.letter, c.param));
        ItPlaying song(writer);
        song.tick(6);
        EXPECT_NEAR(outPitch(), c.expected, 4.0);
    }
    ItWriter shared = samples(0x01);
    shared.cell(0, 0, 0, noteWith(C5, 'E', 0x02)).cell(0, 1, 0, effect('F', 0));
    ItPlaying memory(shared);
    memory.tick(6);
    EXPECT_EQ(record(memory, 3, hostPitch), (Ticks{1752, 1744, 1736}));
}

// G slides to the note without starting it again and stops there; G00 keeps its speed. With
// compatible Gxx off, G's memory is its own; on, it is E and F's.
TEST(ItPitch, TonePortamento) {
    ItWriter writer = samples(0x01);
    writer.cell(0, 0, 0, note(C5)).cell(0, 1, 0, noteWith(C5 + 1, 'G', 0x04));
    writer.cell(0, 2, 0, {-1, -1, -1, command('G'), 0});
    ItPlaying song(writer);
    song.tick(6);
    const int target = int(std::lround(14317056 / (8363 * std::exp2(1.0 / 12))));
    EXPECT_EQ(record(song, 6, hostPitch), (Ticks{1712, 1696, 1680, 1664, 1648, 1632}));
    EXPECT_EQ(record(song, 2, hostPitch), (Ticks{1632, 1616}));
    EXPECT_EQ(activeNotes(), 1);
    song.tick(6);
    EXPECT_EQ(hostPitch(), target);

    for (int compatible : {0, 0x20}) {
        ItWriter gxx = samples(0x01 | compatible);
        gxx.cell(0, 0, 0, noteWith(C5, 'E', 0x03)).cell(0, 1, 0, noteWith(C5 - 12, 'G', 0));
        ItPlaying sharing(gxx);
        sharing.tick(8);
        EXPECT_EQ(hostPitch(), compatible != 0 ? 1712 + 4 * 3 * 5 + 12 : 1712 + 4 * 3 * 5)
            << compatible;
    }
}

// H: speed 4x through a 256-step sine, depth 4y (U: y); IT moves it on the row's tick too,
// old effects wait for the next and double the depth.
TEST(ItPitch, Vibrato) {
    struct Case {
        int flags;
        char letter;
        Ticks deltas;
    } cases[] = {
        {0x09, 'H', {0, 22, 42, 55, 60, 55}},
        {0x19, 'H', {0, 0, 45, 84, 110, 120}},
        {0x09, 'U', {0, 5, 10, 13, 15, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ItWriter writer = samples(c.flags);
        writer.cell(0, 0, 0, noteWith(C5, c.letter, 0x4F));
        ItPlaying song(writer);
        EXPECT_EQ(record(song, 6, [] { return int(host().vibratoDelta); }), c.deltas);
    }
}

// J: the note, then x, then y semitones up, round and round from the row's tick.
TEST(ItPitch, Arpeggio) {
    ItWriter writer = samples();
    writer.cell(0, 0, 0, noteWith(C5, 'J', 0x47));
    ItPlaying song(writer);
    const Ticks pitches = record(song, 6, outPitch);
    const int third = int(8363 * std::exp2(4 / 12.0)), fifth = int(8363 * std::exp2(7 / 12.0));
    ASSERT_EQ(pitches.size(), 6u);
    for (int t = 0; t < 6; ++t)
        EXPECT_NEAR(pitches[size_t(t)], t % 3 == 0 ? 8363 : t % 3 == 1 ? third : fifth, 3) << t;
}

// Q: a new start every y ticks with x's volume change; I: on x ticks, off y.
TEST(ItVolume, RetriggerAndTremor) {
    ItWriter retrig = samples();
    retrig.cell(0, 0, 0, noteWith(C5, 'Q', 0x23, 40));
    ItPlaying again(retrig);
    EXPECT_EQ(record(again, 6, trigger), (Ticks{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(hostVolume(), 38);

    ItWriter tremor = samples();
    tremor.cell(0, 0, 0, noteWith(C5, 'I', 0x21));
    ItPlaying tremble(tremor);
    EXPECT_EQ(record(tremble, 6, outVolume), (Ticks{64, 64, 0, 64, 64, 0}));
}

// O starts the row's note xx x 256 frames in, SAy adding y x 65536; past the end the note starts
// at the top, or with old effects at the end. A 16-bit sample's offset is twice the frames.
TEST(ItSamples, Offsets) {
    struct Case {
        int flags;
        bool wide;
        std::vector<ItCellData> cells;
        int32_t bytes;
    } cases[] = {
        {0x09, false, {noteWith(C5, 'O', 0x20)}, 0x2000},
        {0x09, true, {noteWith(C5, 'O', 0x20)}, 0x4000},
        {0x09, false, {noteWith(C5, 'O', 0x80)}, 0},
        {0x19, false, {noteWith(C5, 'O', 0x80)}, 0x4000},
        {0x09, false, {effect('S', 0xA1), noteWith(C5, 'O', 0x01)}, 0x10100},
    };
    for (const Case& c : cases) {
        ItWriter writer;
        ItSampleData s = loopedTone(c.cells.size() > 1 ? 0x20000 : 0x4000);
        s.sixteenBit = c.wide;
        writer.flags(c.flags).sample(1, s).tempo(1, 125);
        for (size_t row = 0; row < c.cells.size(); ++row)
            writer.cell(0, int(row), 0, c.cells[row]);
        ItPlaying song(writer);
        song.tick(int(c.cells.size()));
        EXPECT_EQ(voice().offset, c.bytes) << c.flags << " " << c.wide;
    }
}

// X, S8x and the volume column place the pan on 0..64; the card has 16 places. Separation draws
// them to the middle; a mono song plays every pan there.
TEST(ItPan, PositionsSeparationAndMono) {
    struct Case {
        int flags, separation;
        ItCellData cell;
        int pan;
    } cases[] = {
        {0x09, 128, noteWith(C5, 'X', 0x00), 0}, {0x09, 128, noteWith(C5, 'X', 0xFF), 15},
        {0x09, 128, noteWith(C5, 'X', 0x80), 8}, {0x09, 128, noteWith(C5, 'S', 0x8F), 15},
        {0x09, 128, note(C5, 1, 128 + 16), 4},   {0x09, 64, noteWith(C5, 'X', 0x00), 4},
        {0x08, 128, noteWith(C5, 'X', 0x00), 8}, {0x09, 128, noteWith(C5, 'S', 0x91), 8},
    };
    for (const Case& c : cases) {
        ItWriter writer = samples(c.flags);
        writer.separation(c.separation).cell(0, 0, 0, c.cell);
        ItPlaying song(writer);
        song.tick();
        EXPECT_EQ(outPan(), c.pan) << c.flags << " " << c.separation << " " << c.cell.param;
    }
    ItWriter slide = samples();
    slide.cell(0, 0, 0, noteWith(C5, 'P', 0x04)).cell(0, 1, 0, effect('P', 0x40));
    ItPlaying sliding(slide);
    EXPECT_EQ(record(sliding, 6, [] { return host().pan; }), (Ticks{32, 36, 40, 44, 48, 52}));
    EXPECT_EQ(record(sliding, 2, [] { return host().pan; }), (Ticks{52, 48}));
}

// The volume column: a and b at once, c and d on later ticks (one memory of their own), e and f
// pitch slides of 4x, g portamento from its table, h vibrato depth; set volume and pan at once.
TEST(ItVolumeColumn, Effects) {
    struct Case {
        int volume;
        int (*probe)();
        Ticks values;
    } cases[] = {
        {65 + 3, hostVolume, {64, 64, 64}},       // a3 from 64: no higher
        {75 + 3, hostVolume, {61, 61, 61}},       // b3
        {95 + 2, hostVolume, {64, 62, 60}},       // d2
        {105 + 1, hostPitch, {8363, 8243, 8124}}, // e1: as E04, 16 units a tick
        {203 + 4, [] { return int(host().vibratoDepth); }, {16, 16, 16}}, // h4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ItWriter writer = samples();
        writer.cell(0, 0, 0, note(C5, 1, c.volume));
        ItPlaying song(writer);
        EXPECT_EQ(record(song, 3, c.probe), c.values);
    }
    ItWriter porta = samples(0x01);
    porta.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(C5 + 12, 1, 193 + 2)); // g2: speed 4
    ItPlaying sliding(porta);
    sliding.tick(6);
    EXPECT_EQ(record(sliding, 3, hostPitch), (Ticks{1712, 1696, 1680}));
    EXPECT_EQ(activeNotes(), 1);
}

// SDx plays the whole cell x ticks late; SCx cuts the note after x ticks; a delay past the row's
// end never plays it.
TEST(ItNotes, DelayAndCut) {
    ItWriter writer = samples();
    writer.cell(0, 0, 0, {C5, 1, 40, command('S'), 0xD3});
    writer.cell(0, 1, 0, {-1, -1, -1, command('S'), 0xC2});
    writer.cell(0, 2, 0, {C5, 1, -1, command('S'), 0xD7});
    ItPlaying song(writer);
    EXPECT_EQ(record(song, 6, trigger), (Ticks{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(hostVolume(), 40);
    EXPECT_EQ(record(song, 6, activeNotes), (Ticks{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(record(song, 6, trigger), (Ticks{0, 0, 0, 0, 0, 0}));
}

// The keyboard turns a key into another note and another sample.
TEST(ItNotes, KeyboardTransposesAndSplits) {
    ItInstrumentData instrument;
    instrument.keyboardSample = 1;
    ItWriter writer = instruments(instrument);
    ItSampleData high = loopedTone(128);
    high.c5Speed = 16726;
    writer.sample(2, high);
    instrument.keyboardSet = true;
    for (int key = 0; key < 120; ++key)
        instrument.keyboard[size_t(key)] = key < C5 ? std::pair{key, 1} : std::pair{key + 4, 2};
    writer.instrument(1, instrument);
    writer.cell(0, 0, 0, note(C5 - 1)).cell(0, 1, 0, note(C5));
    ItPlaying song(writer);
    song.tick();
    EXPECT_EQ(voice().sample, &song.song().samples[0]);
    EXPECT_NEAR(outPitch(), 8363 * std::exp2(-1 / 12.0), 2);
    song.tick(6);
    EXPECT_EQ(voice().sample, &song.song().samples[1]);
    EXPECT_NEAR(outPitch(), 16726 * std::exp2(4 / 12.0), 2);
}

// What an older note does when its channel plays the next: cut (its voice goes to the new
// note), continue, note off or fade in the background, by the instrument's new note action or
// the S73..S76 that the note was given.
TEST(ItNotes, NewNoteActions) {
    struct Case {
        int action;        // the instrument's
        int override = -1; // S7x on the first note's row
        int notes;
        bool keyOn, fading;
    } cases[] = {
        {IT_NNA_CUT, -1, 1, true, false},   {IT_NNA_CONTINUE, -1, 2, true, false},
        {IT_NNA_OFF, -1, 2, false, true},   {IT_NNA_FADE, -1, 2, true, true},
        {IT_NNA_CUT, 0x74, 2, true, false}, {IT_NNA_CONTINUE, 0x73, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action * 10 + c.override);
        ItInstrumentData instrument;
        instrument.newNoteAction = c.action;
        instrument.fadeout = 64;
        ItWriter writer = instruments(instrument);
        writer.cell(0, 0, 0, c.override >= 0 ? noteWith(C5, 'S', c.override) : note(C5));
        writer.cell(0, 1, 0, note(C5 + 7));
        ItPlaying song(writer);
        song.tick(7);
        EXPECT_EQ(activeNotes(), c.notes);
        const it::Note* fresh = it::foreground(0);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->playedNote, C5 + 7 + 1);
        if (c.notes == 1) {
            EXPECT_EQ(fresh->voice, 0); // the cut note's voice
            continue;
        }
        const it::Note* old = nullptr;
        for (const it::Note& n : it::state.notes)
            if (n.active && n.background) old = &n;
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->keyOn, c.keyOn);
        EXPECT_EQ(old->fading, c.fading);
        EXPECT_NE(old->voice, fresh->voice);
    }
}

// The duplicate check compares a new note with its channel's background notes of the same
// instrument, by note, sample or instrument, and cuts, releases or fades the ones that match.
TEST(ItNotes, DuplicateChecks) {
    struct Case {
        int type, action;
        int secondNote;
        int notes;
        bool keyOn, fading;
    } cases[] = {
        {IT_DUPLICATE_NOTE, IT_DUPLICATE_CUT, C5, 1, true, false},
        {IT_DUPLICATE_NOTE, IT_DUPLICATE_CUT, C5 + 2, 2, true, false},
        {IT_DUPLICATE_SAMPLE, IT_DUPLICATE_CUT, C5 + 2, 1, true, false},
        {IT_DUPLICATE_INSTRUMENT, IT_DUPLICATE_NOTE_OFF, C5 + 2, 2, false, false},
        {IT_DUPLICATE_NOTE, IT_DUPLICATE_FADE, C5, 2, true, true},
        {IT_DUPLICATE_OFF, IT_DUPLICATE_CUT, C5, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.action);
        ItInstrumentData instrument;
        instrument.newNoteAction = IT_NNA_CONTINUE;
        instrument.duplicateCheckType = c.type;
        instrument.duplicateCheckAction = c.action;
        instrument.volume = {{{0, 64}, {10, 64}}, 0x05, 0, 0, 1, 1}; // on, sustain at node 1
        ItWriter writer = instruments(instrument);
        writer.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(c.secondNote));
        ItPlaying song(writer);
        song.tick(7);
        EXPECT_EQ(activeNotes(), c.notes);
        for (const it::Note& n : it::state.notes)
            if (n.active && n.background) {
                EXPECT_EQ(n.keyOn, c.keyOn);
                EXPECT_EQ(n.fading, c.fading);
            }
    }
}

// S70, S71 and S72 cut, release and fade the channel's background notes, not its own.
TEST(ItNotes, PastNoteActions) {
    for (int action = 0; action < 3; ++action) {
        ItInstrumentData instrument;
        instrument.newNoteAction = IT_NNA_CONTINUE;
        instrument.volume = {{{0, 64}, {10, 64}, {40, 0}}, 0x05, 0, 0, 1, 1};
        ItWriter writer = instruments(instrument);
        writer.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(C5 + 3));
        writer.cell(0, 2, 0, effect('S', 0x70 + action));
        ItPlaying song(writer);
        song.tick(13);
        const it::Note* own = it::foreground(0);
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->keyOn);
        EXPECT_FALSE(own->fading);
        EXPECT_EQ(activeNotes(), action == 0 ? 1 : 2) << action;
        for (const it::Note& n : it::state.notes)
            if (n.active && n.background) {
                EXPECT_EQ(n.keyOn, action != 1);
                EXPECT_EQ(n.fading, action == 2);
            }
    }
}

// A volume envelope runs tick by tick between its nodes, holds its sustain loop while the key is
// down, and after the note off goes on to its end, where the note fades; a loop repeats.
TEST(ItEnvelopes, VolumeSustainAndLoop) {
    ItInstrumentData instrument;
    instrument.volume = {{{0, 64}, {2, 32}, {4, 32}, {6, 0}}, 0x05, 0, 0, 1, 2};
    ItWriter writer = instruments(instrument);
    writer.cell(0, 0, 0, note(C5)).cell(0, 2, 0, note(NOTE_OFF, -1));
    ItPlaying song(writer);
    EXPECT_EQ(record(song, 12, outVolume), (Ticks{64, 48, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}));
    // Off at tick 12, where the envelope stands at tick 3: on through 4, then down to 0.
    EXPECT_EQ(record(song, 4, outVolume), (Ticks{32, 32, 16, 0}));
    song.tick();
    EXPECT_EQ(activeNotes(), 0); // ended at 0

    ItInstrumentData looping;
    looping.volume = {{{0, 64}, {2, 0}}, 0x03, 0, 1, 0, 0};
    ItWriter loop = instruments(looping);
    loop.cell(0, 0, 0, note(C5));
    ItPlaying looped(loop);
    EXPECT_EQ(record(looped, 7, outVolume), (Ticks{64, 32, 0, 64, 32, 0, 64}));
}

// Without a volume envelope a note off starts the fade: fadeout a tick off 1024. With one, the
// fade waits for the end of the envelope as well: until the note off the note holds its last
// node. Fade 0 ends the note.
TEST(ItEnvelopes, Fadeout) {
    ItInstrumentData instrument;
    instrument.fadeout = 256;
    ItWriter writer = instruments(instrument);
    writer.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(NOTE_OFF, -1));
    ItPlaying song(writer);
    song.tick(6);
    EXPECT_EQ(record(song, 4, outVolume), (Ticks{48, 32, 16, 0}));
    EXPECT_EQ(activeNotes(), 0);

    ItInstrumentData ending;
    ending.fadeout = 512;
    ending.volume = {{{0, 64}, {1, 64}}, 0x01};
    ItWriter ends = instruments(ending);
    ends.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(NOTE_OFF, -1));
    ItPlaying ended(ends);
    EXPECT_EQ(record(ended, 6, outVolume), (Ticks{64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(record(ended, 3, outVolume), (Ticks{32, 0, 0}));
}

// S77 / S78 switch the volume envelope off and on for the playing note; carry lets the next
// note of the instrument go on where the last one's envelope was.
TEST(ItEnvelopes, SwitchesAndCarry) {
    ItInstrumentData instrument;
    instrument.volume = {{{0, 0}, {64, 64}}, 0x01};
    ItWriter writer = instruments(instrument);
    writer.cell(0, 0, 0, noteWith(C5, 'S', 0x77)).cell(0, 1, 0, effect('S', 0x78));
    ItPlaying song(writer);
    EXPECT_EQ(record(song, 2, outVolume), (Ticks{64, 64}));
    song.tick(4);
    EXPECT_EQ(record(song, 2, outVolume), (Ticks{0, 1}));

    for (bool carry : {false, true}) {
        ItInstrumentData carried;
        carried.volume = {{{0, 0}, {64, 64}}, 0x01 | (carry ? 0x08 : 0)};
        ItWriter carrying = instruments(carried);
        carrying.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(C5 + 2));
        ItPlaying next(carrying);
        next.tick(7);
        EXPECT_EQ(outVolume(), carry ? 6 : 0) << carry;
    }
}

// The pan envelope swings the pan around the channel's, as far as the nearer side allows; the
// pitch envelope bends by half semitones.
TEST(ItEnvelopes, PanAndPitch) {
    ItInstrumentData instrument;
    instrument.pan = {{{0, -32}, {2, 32}}, 0x01};
    instrument.pitch = {{{0, 0}, {2, 24}}, 0x01};
    ItWriter writer = instruments(instrument);
    writer.cell(0, 0, 0, note(C5));
    ItPlaying song(writer);
    EXPECT_EQ(record(song, 3, outPan), (Ticks{0, 8, 15}));
    EXPECT_NEAR(outPitch(), 8363 * std::exp2(12 / 12.0), 4);
}

// A sample's sustain loop holds the voice until the note off; then its own loop, or its end.
TEST(ItSamples, SustainLoopUntilNoteOff) {
    ItInstrumentData instrument;
    instrument.fadeout = 1;
    ItWriter writer = instruments(instrument);
    ItSampleData s = loopedTone(1000);
    s.sixteenBit = true;
    s.sustainKind = 2;
    s.sustainBegin = 100;
    s.sustainEnd = 300;
    writer.sample(1, s);
    writer.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(NOTE_OFF, -1));
    ItPlaying song(writer);
    song.tick();
    EXPECT_EQ(voice().flags & (VOICE_SUSTAIN_LOOP | VOICE_SUSTAIN_PINGPONG),
              VOICE_SUSTAIN_LOOP | VOICE_SUSTAIN_PINGPONG);
    EXPECT_EQ(voice().sustainStart, 200u); // bytes of 16-bit frames
    EXPECT_EQ(voice().sustainEnd, 600u);
    song.tick(6);
    EXPECT_EQ(voice().flags & VOICE_SUSTAIN_LOOP, 0);
    EXPECT_EQ(activeNotes(), 1);
}

// Without instruments a note off ends a note that has no sustain loop to leave; a note fade
// ends it too; a note cut ends it in either mode.
TEST(ItNotes, OffCutAndFadeWithoutInstruments) {
    for (int n : {NOTE_OFF, NOTE_CUT, NOTE_FADE}) {
        ItWriter writer = samples();
        writer.cell(0, 0, 0, note(C5)).cell(0, 1, 0, note(n, -1));
        ItPlaying song(writer);
        song.tick(7);
        EXPECT_EQ(activeNotes(), 0) << n;
        EXPECT_EQ(voice().volume, 0);
        EXPECT_EQ(voice().flags & VOICE_RESTING, VOICE_RESTING);
    }
}

// A sample played to its end ends its note and frees its voice; the reckoning follows the pitch.
TEST(ItSamples, AnUnloopedSampleEnds) {
    ItWriter writer;
    ItSampleData s;
    s.values.assign(1000, 30); // 1000 frames at 8363 Hz: about 0.12 s, six ticks
    writer.sample(1, s).cell(0, 0, 0, note(C5));
    ItPlaying song(writer);
    EXPECT_EQ(record(song, 8, activeNotes), (Ticks{1, 1, 1, 1, 1, 1, 0, 0}));
}

// Random volume and pan differ from note to note, the same on every play.
TEST(ItNotes, RandomVariationIsRepeatable) {
    ItInstrumentData instrument;
    instrument.randomVolume = 50;
    ItWriter writer = instruments(instrument);
    writer.tempo(1, 125);
    for (int row = 0; row < 8; ++row)
        writer.cell(0, row, 0, note(C5));
    Ticks first, second;
    for (Ticks* volumes : {&first, &second}) {
        ItPlaying song(writer);
        *volumes = record(song, 8, hostVolume);
    }
    EXPECT_EQ(first, second);
    EXPECT_GT(*std::max_element(first.begin(), first.end()),
              *std::min_element(first.begin(), first.end()));
}

} // namespace
} // namespace gf1::test
